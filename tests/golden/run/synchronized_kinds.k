// expect-result: 11111
// Read and write locks: synchronized_read and synchronized_write blocks
// run their statements like a plain synchronized block and release their
// lock on every way out (the evaluator refuses a return that still holds
// one); one object may be read-locked in one place and write-locked in
// another.
// Each check adds a digit: 1 when it holds, 2 when not.
class Store {
    public int value;
    public Object readers;
    public Object writers;
    public Store() { readers = new Object(); writers = new Object(); }
    public int read() {
        synchronized_read (readers) {
            return value;                       // out by return
        }
    }
    public void write(int v) {
        synchronized_write (writers) {
            if (v < 0) return;                  // out by return, nothing stored
            value = v;
        }
    }
    public int scan(int[] items) {
        int sum = 0;
        for (int i = 0; i < items.length; i++) {
            synchronized_read (readers) {
                if (items[i] == 0) continue;    // out by continue
                if (items[i] < 0) break;        // out by break
                sum = sum + items[i];
            }
        }
        return sum;
    }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Store s = new Store();
    s.write(12);
    r = digit(r, s.read() == 12);
    s.write(-5);
    r = digit(r, s.read() == 12);
    r = digit(r, s.scan(new int[] {1, 0, 2, -1, 40}) == 3);    // 1 + 2, stopped at -1
    synchronized_write (s) {                                    // a write lock around reads
        s.write(s.read() + 1);
    }
    r = digit(r, s.value == 13);
    synchronized_read (s) { r = digit(r, s.read() * 2 == 26); }
    return r;
}
