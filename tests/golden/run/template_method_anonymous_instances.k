// expect-result: 9191
// Every call of a template method compiles an instance of its own, and
// each instance makes its own copy of an anonymous class written in its
// body: same position, same scope (the method's class, or the global one
// for a function). Each copy is a class of its own, which calls what its
// instance's type argument picks and reads its own instance's locals.
// A failing check adds its bit to the result.
int check(int got, int want, int bit) {
    if (got == want) return 0;
    return bit;
}
// Which of the two is called decides a class for each type argument.
int weigh(int x) { return x; }
int weigh(String s) { return 50; }
class Shape { public int area() { return 0; } };
class Maker {
    public int base = 7;
    public <T> int make(T v, int k) {
        int twice = k * 2;
        Shape s = new Shape() {
            T held = v;
            T get() { return held; }
            public int area() override { return weigh(get()) * 100 + twice * 10 + base; }
        };
        return s.area();
    }
    public static <T> int still(T v) {
        Shape s = new Shape() { public int area() override { return weigh(v) + 1; } };
        return s.area();
    }
    public <T> Shape shape(T v) {
        return new Shape() { public int area() override { return weigh(v) + base; } };
    }
};
<T> int loose(T v) {
    int k = 2;
    Shape s = new Shape() { T kept = v; public int area() override { return weigh(kept) * k; } };
    return s.area();
}
// An anonymous class made in a method of one made in a template method:
// its table is the one Shape's whole chain shares, in every copy.
class Box<V> {
    public <T> int nest(T v) {
        Shape s = new Shape() {
            public int area() override {
                Shape t = new Shape() { public int area() override { return 2; } };
                return weigh(v) * 10 + t.area();
            }
        };
        return s.area();
    }
};
int main(String[] args) {
    int bad = 0;
    Maker m = new Maker();
    // weigh(4) * 100 + (1 * 2) * 10 + 7 = 400 + 20 + 7
    bad += check(m.make(4, 1), 427, 1);
    // a second instance for int: 900 + (2 * 2) * 10 + 7
    int nine = m.make(9, 2);
    bad += check(nine, 947, 2);
    // for String, weigh gives 50: 5000 + (3 * 2) * 10 + 7
    bad += check(m.make("x", 3), 5067, 4);
    // (5 + 1) + (50 + 1) * 10 + (6 + 1) * 1000 = 6 + 510 + 7000
    bad += check(Maker.still(5) + Maker.still("y") * 10 + Maker.still(6) * 1000, 7516, 8);
    // 3 * 2 + (50 * 2) * 10 + (11 * 2) * 10000 = 6 + 1000 + 220000
    bad += check(loose(3) + loose("z") * 10 + loose(11) * 10000, 221006, 16);
    // two objects made by two instances, alive together, each with its
    // own class: (1 + 7) * 100 + (50 + 7)
    Shape p = m.shape(1);
    Shape q = m.shape("s");
    bad += check(p.area() * 100 + q.area(), 857, 32);
    Box<int> a = new Box<int>();
    Box<String> b = new Box<String>();
    // (3 * 10 + 2) + (50 * 10 + 2) * 100 + (4 * 10 + 2) * 100000
    // = 32 + 50200 + 4200000
    bad += check(a.nest(3) + a.nest("w") * 100 + b.nest(4) * 100000, 4250232, 64);
    if (bad != 0) return bad;
    return 9191;
}
