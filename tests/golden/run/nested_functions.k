// expect-result: 111111
// A method definition may stand as a statement of a body (a nested
// function, no ";" after it): in a function, in a loop or an if of one, in
// an instance and in a static method. Nothing declares it, so nothing calls
// it; the body around it runs as if it were not there, its locals before
// and after it in their own places, a parameter of the nested function
// named like a local of the body taking nothing from it. Each check adds a
// digit: 1 when it holds, 2 when not.
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int outer(int a) {
    int x = a * 2;
    int helper(int x) { return x + 1000; }
    int y = x + 1;
    for (int i = 0; i < 3; i++) {
        int inner(int c) { return c * 7; }
        y += i;
    }
    return y;
}
String label(int n) {
    String s = "n";
    if (n > 0) {
        String pad(String t) { return t + "!"; }
        s = s + n;
    }
    return s;
}
class Counter {
    public int k = 5;
    public int run(int a) {
        int twice(int v) { return v * 2; }
        int before = k;
        k = k + a;
        static final int thrice(int v) { return v * 3; }
        return before * 100 + k;
    }
    public static int scaled(int a) {
        int neg(int v) { return -v; }
        return a * 10;
    }
};
int main(String[] args) {
    int r = 0;
    r = digit(r, outer(7) == 18);                 // x 14, y 15, then 0 + 1 + 2
    r = digit(r, outer(0) == 4);                  // x 0, y 1, then 3
    r = digit(r, label(42).equals("n42") && label(-1).equals("n"));
    Counter c = new Counter();
    r = digit(r, c.run(3) == 508);                // before 5, k 8
    r = digit(r, c.run(2) == 810 && c.k == 10);   // before 8, k 10
    r = digit(r, Counter.scaled(4) == 40 + args.length);
    return r;
}
