// expect-result: 1111111
// A class declared without `static` in the body of a static method: it
// becomes a member of the method's class with no instance to be bound to,
// so it is static, as an anonymous class made there is. Its objects have
// fields, constructors and methods, read and write the class's statics and
// call its static methods by their simple names, derive from a class
// outside and are passed on under it, and are made several times, also by
// another local class of the same method. An instance method of the same
// class keeps its own local class, bound to the instance. Each check adds
// a digit: 1 when it holds, 2 when not.
class Shape {
    public int area() { return 1; }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int measure(Shape s) { return s.area() * 10; }
class App {
    public static int made = 0;
    public static int unit = 3;
    public int own = 7;
    public static int bump(int v) { return v + 1; }
    public static int run() {
        class Box {
            public int v;
            public Box(int a) { v = a; made += 1; }
            public int twice() { return v * 2; }
        };
        ;
        Box b = new Box(21);
        return b.twice();
    }
    public static int shapes(int w) {
        class Rect : Shape {
            public int w;
            public int h;
            public Rect(int a, int b) { w = a; h = b; made += 1; }
            public int area() override { return w * h * unit; }
        };
        ;
        class Maker {
            public Rect make(int a) { return new Rect(a, bump(a)); }
        };
        ;
        Maker m = new Maker();
        Rect r1 = m.make(w);
        Shape r2 = new Rect(1, 1);
        return measure(r1) + r2.area();
    }
    public int bound(int a) {
        class Cell {
            public int get() { return own + 1; }
        };
        ;
        own = own + a;
        Cell c = new Cell();
        return c.get();
    }
};
int main(String[] args) {
    int r = 0;
    r = digit(r, App.run() == 42);
    r = digit(r, App.run() == 42 && App.made == 2);
    // Rect(2, 3): 2 * 3 * 3 = 18, measured 180; Rect(1, 1): 3
    r = digit(r, App.shapes(2) == 183);
    r = digit(r, App.made == 4);
    App.unit = 1;
    // Rect(4, 5): 20, measured 200; Rect(1, 1): 1
    r = digit(r, App.shapes(4) == 201 && App.made == 6);
    App a = new App();
    App b = new App();
    // a.own 7 + 2 = 9, read plus 1; b.own stays 7 until its own call
    r = digit(r, a.bound(2) == 10 && b.own == 7);
    r = digit(r, b.bound(0) == 8 + args.length);
    return r;
}
