// expect-result: 1111111
// A call that no overload takes exactly is bound to every candidate with its
// arguments converted; when a method of the class and a global function of
// the same name both take them so, the nearer one (the member) is called.
// Outside the class only the global is seen. One digit per check:
//   member f(double) over global f(long), for an int and a short  -> 1, 1
//   main calls the global f(long) with an int                     -> 1
//   g: member g(long) over global g(double), from a nested class   -> 1
//   the member chosen with converted arguments computes with them:
//     h(2, 3) through h(long, double) = 2 * 10 + 3 = 23            -> 1
//   an exact match is looked for first, nearness aside: main and the
//     class both call the global k(int), not the member k(long)   -> 1, 1
int f(long v) { return 1; }
int g(double v) { return 2; }
int h(long a, long b) { return 0; }
int k(int v) { return 5; }
int check(bool good, int place) { return good ? place : 0; }
class A {
    public int f(double v) { return 2; }
    public int g(long v) { return 3; }
    public int h(long a, double b) { return (int)(a * 10 + b); }
    public int k(long v) { return 6; }
    public int fromInt() { return f(3); }
    public int fromShort() { short s = 3; return f(s); }
    public int computed() { return h(2, 3); }
    public int own() { return k(4); }
    class Inner {
        public int call() { return g(7); }
    };
    public int nested() { Inner i = new Inner(); return i.call(); }
};
int main(String[] args) {
    A a = new A();
    int r = 0;
    r += check(a.fromInt() == 2, 1000000);
    r += check(a.fromShort() == 2, 100000);
    r += check(f(3) == 1, 10000);
    r += check(a.nested() == 3, 1000);
    r += check(a.computed() == 23, 100);
    r += check(k(4) == 5, 10);
    r += check(a.own() == 5, 1);
    return r;
}
