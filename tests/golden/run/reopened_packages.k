// expect-result: 11111
// A package written in two blocks is one package: the second block adds
// classes beside the first's, a class of one block derives from a class
// of the other and reads its static field, a nested package opened again
// adds to itself too. Each check adds a digit: 1 when it holds, 2 when not.
package shapes {
    public class Square {
        public static int made = 0;
        public int side;
        public Square(int s) { side = s; made++; }
        public int area() { return side * side; }
    };
    public package solid {
        public class Cube {
            public static int volume(int s) { return s * s * s; }
        };
    };
};
package shapes {
    public class Framed : Square {
        public Framed(int s) { super(s); }
        public int area() override { return (side + 2) * (side + 2); }
    };
    public class Count {
        public static int squares() { return Square.made; }
    };
    public package solid {
        public class Box {
            public static int volume(int a, int b, int c) { return a * b * c; }
        };
    };
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    shapes.Square a = new shapes.Square(3);
    r = digit(r, a.area() == 9);
    shapes.Square f = new shapes.Framed(3);           // (3 + 2)^2
    r = digit(r, f.area() == 25);
    r = digit(r, shapes.Count.squares() == 2);       // both constructors ran Square's
    r = digit(r, shapes.solid.Cube.volume(2) == 8);
    r = digit(r, shapes.solid.Box.volume(2, 3, 4) == 24);
    return r;
}
