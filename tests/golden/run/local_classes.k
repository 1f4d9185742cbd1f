// expect-result: 11111111
// Classes and template classes declared in a function body: their own
// fields and methods, a base class outside the function and an override,
// a class in each of two functions, a template declared in a
// body used with two type arguments. Each check adds a digit: 1 when it
// holds, 2 when not.
class Shape {
    public int area() { return 1; }
    public int twice() { return area() * 2; }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int first() {
    class Node {
        public int v;
        public Node(int a) { v = a; }
        public int get() { return v + 1; }
    };
    ;
    Node n = new Node(10);
    return n.get();                                  // 11
}
int second() {
    class Leaf {
        public int v;
        public Leaf(int a) { v = a * 100; }
        public int get() { return v; }
    };
    ;
    Leaf n = new Leaf(2);
    return n.get();                                  // 200
}
int main(String[] args) {
    int r = 0;
    class Counter {
        public int n;
        public Counter(int start) { n = start; }
        public int next() {
            n += 1;
            return n;
        }
    };
    ;
    Counter c = new Counter(5);
    c.next();
    c.next();
    r = digit(r, c.next() == 8 && c.n == 8);
    Counter d = new Counter(0);
    d.next();
    r = digit(r, d.n == 1 && c.n == 8);             // each object its own field
    class Rect : Shape {
        public int w;
        public int h;
        public Rect(int a, int b) { w = a; h = b; }
        public int area() override { return w * h; }
    };
    ;
    Rect rect = new Rect(3, 4);
    Shape s = rect;
    r = digit(r, s.area() == 12 && s.twice() == 24);
    r = digit(r, first() == 11 && second() == 200);
    class Pair<T> {
        public T a;
        public T b;
        public Pair(T x, T y) { a = x; b = y; }
        public T left() { return a; }
        public void swap() {
            T t = a;
            a = b;
            b = t;
        }
    };
    ;
    Pair<int> pi = new Pair<int>(3, 4);
    pi.swap();
    r = digit(r, pi.left() == 4 && pi.b == 3);
    Pair<String> ps = new Pair<String>("x", "yz");
    ps.swap();
    r = digit(r, ps.left().length() == 2);
    Pair<Shape> pr = new Pair<Shape>(rect, new Rect(5, 6));   // local objects under a class outside
    r = digit(r, pr.left().area() + pr.b.area() == 42);   // 12 + 30
    pr.swap();
    r = digit(r, pr.left().area() == 30);
    return r;
}
