// expect-result: 21
// In a chained call the outer call's arguments are computed before the
// inner call runs: next() gives 1 to the outer add, then 2 to the inner
// one; the inner add runs first (0 * 10 + 2 = 2), then the outer one
// (2 * 10 + 1 = 21). Written as two statements the digits come in order.
class Digits {
    int value;
    public Digits() { value = 0; }
    public Digits add(int digit) {
        value = value * 10 + digit;
        return this;
    }
    public int get() { return value; }
};

class Counter {
    int count;
    public Counter() { count = 0; }
    public int next() {
        count = count + 1;
        return count;
    }
};

int main(String[] args) {
    Counter counter = new Counter();
    Digits digits = new Digits();
    digits.add(counter.next()).add(counter.next());
    return digits.get();
}
