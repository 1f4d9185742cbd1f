// expect-result: 255
// The intrinsics every object answers, as far as a program can tell their
// results: the same object gives the same hash and the same text; getClass
// gives one value per class. Classes deriving from Object, and an object of
// an anonymous class made from Object. Each check one bit: 2^8 - 1 = 255.
class Shape : Object {
    public int sides;
    public Shape(int n) { sides = n; }
    public int area() { return 0; }
};
class Square : Shape {
    public int side;
    public Square(int s) { super(4); side = s; }
    public int area() { return side * side; }
};
int main(String[] args) {
    int ok = 0;
    Square a = new Square(3);
    Square b = new Square(3);
    Shape s = a;
    if (a.hash() == s.hash()) ok |= 1;          // the same object
    if (a.toString() == s.toString()) ok |= 2;
    if (a.getClass() == b.getClass()) ok |= 4;  // the same class
    Shape t = new Shape(3);
    if (t.getClass() != a.getClass()) ok |= 8;
    if (s.area() == 9 && s.sides == 4) ok |= 16;    // Square's area through Shape
    Object o = a;
    if (o.getClass() == s.getClass()) ok |= 32;
    // An anonymous class from Object with a method and a field of its own.
    Object anon = new Object() {
        public int n = 5;
        public int twice() { return 2 * n; }
    };
    if (anon.hash() == anon.hash()) ok |= 64;
    Shape back = (Shape)o;
    if (back.area() == 9) ok |= 128;
    return ok;
}
