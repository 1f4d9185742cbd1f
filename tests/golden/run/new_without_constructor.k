// expect-result: 4242
// `new` of a class without a constructor of its own runs its bases'
// parameterless constructors on the new object, which stays the value of
// the `new`: the fields of the object whose method makes it are left alone
// (Base's slots 0 and 1 are x and y there).
int check(int got, int want, int id) {
    if (got == want) return 0;
    return id;
}
class Base {
    public int late;
    public int count;
    public Base() { late = 7; count = count + 1; }
    public int value() { return late * 10 + count; }
};
class Box : Base { };
class Middle : Box { public int extra = 5; };
class Leaf : Middle { };
class Mid : Base {
    public int m;
    public Mid() { m = late + 1; }
};
class Tip : Mid { };
class Pair<T> : Base { public T item; };
class Outer {
    public int x = 100;
    public static class Seed {
        public int s;
        public Seed() { s = 9; }
    };
    public static class Grown : Seed { };
    public int grow() { Grown g = new Grown(); return x + g.s; }
};
class App {
    public int x = 1;
    public int y = 2;
    public int run() { Box b = new Box(); return x * 100 + b.late; }
    public int anon() {
        Base a = new Base() { public int value() override { return late * 100 + count; } };
        return a.value() * 10 + x;
    }
    public int chain() { Leaf f = new Leaf(); return f.late * 100 + f.extra * 10 + f.count; }
    public int nearest() { Tip t = new Tip(); return t.m * 10 + t.late; }
    public int generic() {
        Pair<int> p = new Pair<int>();
        p.item = 4;
        return p.late * 10 + p.item;
    }
    public int apart() {
        Box b = new Box();
        Box c = new Box();
        b.late = 1;
        return b.late * 10 + c.late;
    }
};
class Maker {
    public static Box make() { return new Box(); }
    public static int madeLate() {
        Box b = new Box();
        return b.late + b.count;
    }
};
int main(String[] args) {
    int bad = 0;
    App app = new App();
    // 1 * 100 + 7
    bad += check(app.run(), 107, 1);
    // (7 * 100 + 1) * 10 + x 1
    bad += check(app.anon(), 7011, 2);
    // late 7, extra 5 from Middle's initialiser, count 1: 700 + 50 + 1
    bad += check(app.chain(), 751, 3);
    // Mid() runs after Base(): m = 7 + 1; 8 * 10 + 7
    bad += check(app.nearest(), 87, 4);
    // 7 * 10 + 4
    bad += check(app.generic(), 74, 5);
    // two objects: 1 * 10 + 7
    bad += check(app.apart(), 17, 6);
    // every call above left App's x 1 and y 2
    bad += check(app.x * 10 + app.y, 12, 7);
    // made in a static method: 7 * 10 + 1
    bad += check(Maker.make().value(), 71, 8);
    // 7 + 1
    bad += check(Maker.madeLate(), 8, 9);
    Outer o = new Outer();
    // static nested class deriving from one with a constructor: 100 + 9
    bad += check(o.grow(), 109, 10);
    // made in main itself, where there is no `this`
    Box b = new Box();
    bad += check(b.late * 10 + b.count, 71, 11);
    if (bad != 0) return bad;
    return 4242;
}
