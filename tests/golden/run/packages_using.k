// expect-result: 111111
// Classes in packages and nested packages, named by their dotted paths or,
// for the packages a using block lists, by their own names; two packages
// hold classes of the same name, told apart by the path or by which package
// is used. Each check adds a digit: 1 when it holds, 2 when not.
package geo {
    public class Point {
        public int x;
        public int y;
        public Point(int a, int b) { x = a; y = b; }
        public int manhattan() { return x + y; }
    };
    public package deep {
        public class Scale {
            public static int factor = 3;
            public static int apply(int v) { return v * factor; }
        };
    };
};
package shop {
    public class Point {
        public int price;
        public Point(int p) { price = p; }
        public int withTax() { return price + price / 10; }
    };
    public class Basket : geo.Point {
        public Basket() { super(2, 5); }
    };
};
package util {
    public package text {
        public class Counter {
            public int n;
            public int add(int k) {
                n += k;
                return n;
            }
        };
    };
};
using {
    shop;
    util.text;
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    geo.Point p = new geo.Point(3, 4);
    shop.Point q = new shop.Point(100);
    r = digit(r, p.manhattan() == 7 && q.withTax() == 110);
    Point near = new Point(50);                       // shop is used, geo is not
    r = digit(r, near.withTax() == 55);
    r = digit(r, geo.deep.Scale.apply(5) == 15);
    geo.deep.Scale.factor = 10;
    r = digit(r, geo.deep.Scale.apply(4) == 40);
    Basket b = new Basket();                          // shop's, deriving from geo's Point
    geo.Point asPoint = b;
    r = digit(r, asPoint.manhattan() == 7);
    Counter c = new Counter();                        // from the nested package used
    util.text.Counter d = c;
    c.add(4);
    r = digit(r, d.add(5) == 9);
    return r;
}
