// expect-result: 1111111
// Classes declared in the body of a class's method. One declared in an
// instance method is a member of the method's class, bound to the instance
// that runs the method: its methods read and write that instance's fields
// by their simple names. One declared static in a static method reaches
// the class's statics. Each class has fields, a constructor and methods,
// derives from a class outside, is made several times and is passed on
// under its base. Each check adds a digit: 1 when it holds, 2 when not.
class Shape {
    public int area() { return 1; }
    public int twice() { return area() * 2; }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int measure(Shape s) { return s.area() + 100; }
class Host {
    public int base;
    public int hits = 0;
    public static int scale = 2;
    public Host(int b) { base = b; }
    public int sum(Shape a, Shape b) { return a.area() + b.area(); }
    public int run(int w) {
        class Rect : Shape {
            public int w;
            public int h;
            public Rect(int a, int b) { w = a; h = b; }
            public int area() override {
                hits += 1;
                return w * h + base;
            }
        };
        ;
        Rect r1 = new Rect(w, 2);
        Rect r2 = new Rect(3, 4);
        return sum(r1, r2) * 1000 + measure(r1);
    }
    public int shaped(int k) {
        class Square : Shape {
            public int side;
            public Square(int v) { side = v; }
            public int area() override { return side * side + base; }
        };
        ;
        Shape s = new Square(k);
        return s.twice();
    }
    public static int srun(int n) {
        static class Acc {
            public int total;
            public Acc(int start) { total = start; }
            public void add(int v) { total += v * scale; }
        };
        ;
        Acc a = new Acc(n);
        Acc b = new Acc(1);
        a.add(5);
        b.add(a.total);
        return a.total * 100 + b.total;
    }
};
int main(String[] args) {
    int r = 0;
    Host h1 = new Host(10);
    Host h2 = new Host(100);
    // h1.run(5): Rect(5,2) 10+10 = 20, Rect(3,4) 12+10 = 22; sum 42,
    // measure(r1) 20+100 = 120: 42 * 1000 + 120; three area() calls
    r = digit(r, h1.run(5) == 42120);
    // h2.run(1): Rect(1,2) 2+100 = 102, Rect(3,4) 12+100 = 112; sum 214,
    // measure 102+100 = 202: each object reads its own maker's base
    r = digit(r, h2.run(1) == 214202);
    r = digit(r, h1.hits == 3 && h2.hits == 3);          // each counted on its maker
    r = digit(r, h1.run(5) == 42120 && h1.hits == 6);    // made again by a second call
    r = digit(r, h1.shaped(3) == 38 && h2.shaped(2) == 208);   // (9+10)*2, (4+100)*2
    r = digit(r, h1.hits == 6);                           // Square counts nothing
    // srun(7): a 7 + 5*2 = 17, b 1 + 17*2 = 35; srun(0): a 10, b 1 + 20 = 21
    r = digit(r, Host.srun(7) == 1735 && Host.srun(0) == 1021);
    return r;
}
