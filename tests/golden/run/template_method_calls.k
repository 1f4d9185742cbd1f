// expect-result: 1111111111
// Template methods: free functions and members of a class (instance and
// static), their type arguments taken from the call's arguments, written at
// the call, or taken from the type the value is wanted as; a constrained
// parameter takes its class and the classes derived from it; a template
// method declaring what it throws throws it to the caller's catch. Each
// check adds a digit: 1 when it holds, 2 when not.
<T> T same(T a) { return a; }
<T> T larger(T a, T b) {
    if (a > b) return a;
    return b;
}
<A, B> B second(A a, B b) { return b; }
<R, S> R widen(S s) { return s; }
<E : Exception> String messageOf(E e) { return e.getMessage(); }
class Shape {
    public int sides;
    public Shape(int n) { sides = n; }
    public int weight() { return sides; }
};
class Square : Shape {
    public Square() { super(4); }
    public int weight() override { return 40; }
};
<S : Shape> int weigh(S s) { return s.weight() + s.sides; }
class Acc {
    public long total;
    public <T> long add(T a) {
        total += a;
        return total;
    }
    public static <T> T pick(bool first, T a, T b) {
        if (first) return a;
        return b;
    }
    public <T> T echo(T a) { return same(a); }
    public <T> T checked(T a, bool ok) throws IllegalArgumentException {
        if (!ok) throw new IllegalArgumentException("bad");
        return a;
    }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    int i = same(7);
    long l = same(5000000000L);
    double d = same(2.5);
    String s = same("ab");
    r = digit(r, i == 7 && l == 5000000000L && d == 2.5 && s.length() == 2);
    long wl = same<long>(3);                         // the int 3 passed as a long
    double wd = larger<double>(2, 3.5);
    r = digit(r, wl == 3 && wd == 3.5);
    String t = second(1, "xyz");
    int u = second("q", 41);
    r = digit(r, t.length() == 3 && u == 41);
    long w = widen(9);                               // R from the wanted type, S from the argument
    r = digit(r, w == 9);
    String boom = messageOf(new Exception("boom"));
    String no = messageOf(new IllegalArgumentException("no"));
    r = digit(r, boom.length() == 4 && no.length() == 2);
    int plain = weigh(new Shape(3));                 // 3 + 3
    int derived = weigh(new Square());               // 40 + 4
    r = digit(r, plain == 6 && derived == 44);
    Acc acc = new Acc();
    acc.add(5);
    acc.add(3000000000L);
    r = digit(r, acc.total == 3000000005L);
    int picked = Acc.pick(false, 1, 2);
    String text = Acc.pick(true, "a", "bc");
    r = digit(r, picked == 2 && text.length() == 1);
    int echoed = acc.echo(12);
    String four = acc.echo("four");
    r = digit(r, echoed == 12 && four.length() == 4);
    int kept = acc.checked(6, true);                 // 6
    try {
        kept += acc.checked(50, false);              // throws before the sum
    } catch (IllegalArgumentException e) {
        kept += 100 + e.getMessage().length();       // 6 + 100 + 3
    }
    r = digit(r, kept == 109);
    return r;
}
