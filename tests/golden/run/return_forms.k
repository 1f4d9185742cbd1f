// expect-result: 1111111
// `return;` leaves a void method at once, from inside a branch or a loop;
// `return nilptr;` gives a method's object result no object; a `return`
// inside `finally` (warned about) replaces the value the `try` body was
// returning, and a `finally` that does not return leaves that value alone.
// Each check adds a digit: 1 when it holds, 2 when not.
class Log {
    public int marks;
    public void add(int k) {
        if (k < 0) return;
        marks = marks * 10 + k;
    }
    public void addUntil(int[] items, int stop) {
        for (int i = 0; i < items.length; i++) {
            if (items[i] == stop) return;
            marks = marks * 10 + items[i];
        }
        marks = marks * 10;
    }
    public Log childFor(int k) {
        if (k == 1) return this;
        return nilptr;
    }
};
int total = 0;
void bump(int k) {
    while (true) {
        if (k == 0) return;
        total = total + k;
        k = k - 1;
    }
}
Log maybe(bool give) {
    if (give) return new Log();
    return nilptr;
}
int replaced(int x) {
    try {
        return x * 2;
    } finally {
        if (x > 5) return 7;
    }
}
int kept(int x) {
    int seen = 0;
    try {
        return x + 1;
    } finally {
        seen = x;
    }
}
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Log log = new Log();
    log.add(3);
    log.add(-1);                                  // returns before any change
    log.add(4);
    r = digit(r, log.marks == 34);
    log.addUntil(new int[] {5, 6, 9, 8}, 9);      // 5 and 6, then out: no trailing 0
    r = digit(r, log.marks == 3456);
    log.addUntil(new int[] {1}, 9);               // 1, then the end of the loop: 0
    r = digit(r, log.marks == 345610);
    bump(4);                                      // 4 + 3 + 2 + 1
    r = digit(r, total == 10);
    r = digit(r, log.childFor(1) == log && log.childFor(2) == nilptr && log.childFor(1).marks == 345610);
    r = digit(r, maybe(false) == nilptr && maybe(true) != nilptr && maybe(true).marks == 0);
    r = digit(r, replaced(2) == 4 && replaced(8) == 7 && kept(4) == 5);
    return r;
}
