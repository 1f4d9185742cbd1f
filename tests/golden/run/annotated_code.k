// expect-result: 111111111
// Annotations that act while their node is compiled (@Deprecated,
// @Warning, @SuppressWarnings, @Compiler with a version requirement this
// compiler meets, @Version, @Require of a class whose version satisfies
// it) add at most a warning: the class, method, field, global declaration
// or global statement they stand on is compiled exactly as without them.
// @SuppressWarnings silences a node's warnings and gives the counter back
// at its end, so the next node is compiled as before.
// Each check adds a digit: 1 when it holds, 2 when not.
@Version(value = "2.5.1")
@Compiler(version = ">=4.0")
class Shape {
    @Deprecated(version = "1.0", message = "use area")
    public int width = 3;
    public int height;
    @Warning(message = "kept for the old callers", code = 010)
    public Shape(int h) { height = h; }
    @SuppressWarnings
    public int area() {
        int unused = 99;
        return width * height;
    }
    @Compiler(version = "4.*")
    @Deprecated
    public static int twice(int k) { return k * 2; }
};
@Require(ClassName = "Shape", version = ">=2.5")
@Compiler(version = "<5")
class Square : Shape {
    public Square(int side) {
        super(side);
        width = side;
    }
};
@Compiler(version = ">4")
@Require(ClassName = "Shape", version = "<=2.5.1")
int perimeter(Shape s) { return 2 * (s.width + s.height); }
@Compiler(version = "<=4.9")
@Require(ClassName = "Shape", version = "!=2.4")
int made = Shape.twice(21);
@Compiler(version = "=4.9")
@SuppressWarnings
@Warning(message = "a global statement")
made = made + 1;
@Compiler(version = "4.9")
@Require(ClassName = "Shape", version = "2.*")
int counted = 0;
@Compiler(version = ">=3.9.9")
@Require(ClassName = "Shape", version = ">2.5")
int noted = 5;
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Shape s = new Shape(4);
    r = digit(r, s.width == 3 && s.height == 4);
    r = digit(r, s.area() == 12);
    r = digit(r, Shape.twice(5) == 10);
    Square q = new Square(6);
    r = digit(r, q.width == 6 && q.height == 6 && q.area() == 36);
    r = digit(r, perimeter(s) == 14 && perimeter(q) == 24);
    r = digit(r, made == 43);                    // twice(21) + 1
    r = digit(r, counted == 0 && noted == 5);
    s.width = 10;
    r = digit(r, s.area() == 40);
    counted = counted + s.area();
    r = digit(r, counted == 40);
    return r;
}
