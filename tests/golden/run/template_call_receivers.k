// expect-result: 1111111111
// A template method's call used as the object of a member access (a method
// called on it, a field read from it) or as the array of a subscript (an
// element loaded from it, a class's "[]" called on it) takes its type
// parameters from its own arguments, in a declaration (`var` too), an
// assignment (compound too), a cast, a return, an argument and an array
// initialiser alike: the type the whole expression is wanted as is not the
// call's. Beside it a call that is the value itself still takes its return
// type's parameter from the wanted type. Each check adds a digit: 1 when
// it holds, 2 when not (ten digits fill an int).
interface Task { int run(); };
class C0 : Task { public int run() { return 5; } };
class P {
    public int v;
    public P(int a) { v = a; }
    public int twice() { return v * 2; }
    public P next() { return new P(v + 1); }
};
class Util {
    public static <T> T same(T a) { return a; }
    public static <T> T make(T a) { return a; }
    public static <T> T first(T a, T b) { return a; }
    public static <R, S> R widen(S s) { return s; }
};
class H {
    public <T> T pick(T a) { return a; }
};
class Row {
    public int base;
    public Row(int b) { base = b; }
    public int operator [] (int i) { return base + i; }
};
<T> T free(T a) { return a; }
int twiceOf(P p) { return Util.same(p).twice(); }
int secondOf(int[] a) { return Util.same(a)[1]; }
int plus(int a, int b) { return a + b; }
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    P p = new P(21);
    int k = Util.same(p).twice();                      // 42
    r = digit(r, k == 42);
    k = Util.same(p).twice() + 1;                      // 43
    k += Util.same(p).twice();                         // 85
    var v = Util.same(p).twice();                      // 42
    r = digit(r, k == 85 && v == 42 && (long) Util.same(p).twice() == 42L);
    int ran = Util.make(new C0()).run();               // 5
    H h = new H();
    String s = "abcd";
    int n = h.pick(s).length();                        // 4
    r = digit(r, ran == 5 && n == 4);
    int field = Util.same(p).v;                        // 21
    field = field + Util.first(p, new P(1)).v;         // 21 + 21
    r = digit(r, field == 42);
    long chained = Util.same(Util.same(p).next()).twice();  // P(22): 44
    r = digit(r, chained == 44);
    r = digit(r, twiceOf(new P(3)) == 6 && plus(free(p).twice(), h.pick("xy").length()) == 44);
    int[] values = {Util.same(p).v, free(s).length()}; // 21, 4
    r = digit(r, values[0] == 21 && values[1] == 4);
    long wide = Util.widen(9);                         // R from the wanted type
    double d = Util.same(2.5);
    r = digit(r, wide == 9 && d == 2.5);
    String text = "";
    text = "" + h.pick(p).next().next().twice();       // P(23): "46"
    r = digit(r, text.length() == 2);
    int[] arr = {5, 6};
    int e = Util.same(arr)[0];                         // 5
    e = e * 10 + Util.same(arr)[1];                    // 56
    int[][] grid = {{1, 2}, {3, 4}};
    e = e * 10 + free(grid)[1][0];                     // 563
    String[] names = {"ab", "cde"};
    String nm = h.pick(names)[1];                      // "cde"
    long el = Util.same(arr)[1];                       // 6
    int[] elems = {Util.same(arr)[0], secondOf(arr)};  // 5, 6
    int at = Util.same(new Row(40))[2];                // Row's "[]": 42
    r = digit(r, e == 563 && nm.length() == 3 && el == 6 && elems[0] + elems[1] == 11 &&
                     plus(Util.same(arr)[0], at) == 47);
    return r;
}
