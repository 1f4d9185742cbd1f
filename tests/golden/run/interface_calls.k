// expect-result: 111111
// Methods called through an interface: classes that declare it as their
// base, an interface that extends another, a class that gets the interface
// through its base class and overrides one method, arrays and parameters of
// the interface's type. Each check adds a digit: 1 when it holds, 2 when not.
interface Shape {
    int area();
    int corners();
};
interface Named : Shape {
    int nameLength();
};
class Rect : Shape {
    public int w;
    public int h;
    public Rect(int a, int b) { w = a; h = b; }
    public int area() { return w * h; }
    public int corners() { return 4; }
};
class Square : Rect {
    public Square(int a) { super(a, a); }
    public int corners() override { return 40; }
};
class Tri : Named {
    public int b;
    public Tri(int base) { b = base; }
    public int area() { return b * b / 2; }
    public int corners() { return 3; }
    public int nameLength() { return 3; }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int totalArea(Shape[] all) {
    int s = 0;
    for (int i = 0; i < all.length; i++) s += all[i].area();
    return s;
}
int weigh(Shape s) { return s.area() * 100 + s.corners(); }
int main(String[] args) {
    int r = 0;
    Shape a = new Rect(2, 3);
    r = digit(r, a.area() == 6 && a.corners() == 4);
    Shape b = new Square(5);
    r = digit(r, b.area() == 25 && b.corners() == 40);        // Rect's area, Square's corners
    Named n = new Tri(6);
    Shape viaBase = n;
    r = digit(r, n.nameLength() == 3 && viaBase.area() == 18 && n.corners() == 3);
    Shape[] all = {a, b, viaBase};
    r = digit(r, totalArea(all) == 49);                       // 6 + 25 + 18
    r = digit(r, weigh(new Tri(4)) == 803 && weigh(b) == 2540);   // 8 * 100 + 3; 25 * 100 + 40
    Rect asRect = (Rect)b;
    asRect.w = 7;                                             // the same object: 7 * 5
    r = digit(r, b.area() == 35);
    return r;
}
