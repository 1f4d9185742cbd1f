// expect-result: 1111111111
// A class declared in a function body as the type argument of templates:
// a plain instance, one whose base is an instance of the same argument,
// one whose body names another instance and an array of its parameter, an
// array of the local class as argument, the same instance named twice, a
// template method, the library's List and Map, a class of another function,
// and a template declared in the body: inside each instance the parameter
// names the local class.
// Each check adds a digit: 1 when it holds, 2 when not.
//   1. b.get() is p: x 9.
//   2. pr.get() is p: twice() 18, plus second 4: 22.
//   3. d.inner.held and d.many[1] are p: 9 + 9 = 18; d.many has 2 slots.
//   4. arr.held has 3 slots, its last is p: x 9.
//   5. c is another object of the one class Box<Point>; c.held = p, then
//      c.held.x = 11 is p.x = 11, and b.get().x reads 11 too.
//   6. same(p), T inferred from p, is p: twice() 22 (x is 11 now).
//   7. the list holds p then q (x 11, 5): 11 * 10 + 5 = 115; size 2.
//   8. the map's "p" is p, "q" is q: 11 - 5 = 6; size 2.
//   9. other() boxes a Node of 6 and reads it back: 6.
//  10. the body's template Twin<T> holds p and q: swap, left is q (5).
class Box<T> {
    public T held;
    public T get() { return held; }
    public void set(T v) { held = v; }
};
class Pair<A, B> : Box<A> {
    public B second;
};
class Deep<T> {
    public Box<T> inner = new Box<T>();
    public T[] many = new T[2];
};
class Util {
    public static <T> T same(T v) { return v; }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int other() {
    class Node {
        public int v;
        public Node(int a) { v = a; }
    };
    ;
    Box<Node> b = new Box<Node>();
    b.set(new Node(6));
    return b.get().v;
}
int main(String[] args) {
    int r = 0;
    class Point {
        public int x;
        public int twice() { return x * 2; }
    };
    ;
    Point p = new Point();
    p.x = 9;
    Box<Point> b = new Box<Point>();
    b.held = p;
    r = digit(r, b.get().x == 9);
    Pair<Point, int> pr = new Pair<Point, int>();
    pr.set(p);
    pr.second = 4;
    r = digit(r, pr.get().twice() + pr.second == 22);
    Deep<Point> d = new Deep<Point>();
    d.inner.set(p);
    d.many[1] = p;
    r = digit(r, d.inner.held.x + d.many[1].x == 18 && d.many.length == 2);
    Box<Point[]> arr = new Box<Point[]>();
    arr.held = new Point[3];
    arr.held[2] = p;
    r = digit(r, arr.get().length == 3 && arr.get()[2].x == 9);
    Box<Point> c = new Box<Point>();
    c.held = p;
    c.held.x = 11;
    r = digit(r, b.get().x == 11);
    Point s = Util.same(p);
    r = digit(r, s.twice() == 22);
    Point q = new Point();
    q.x = 5;
    List<Point> l = new List<Point>();
    l.add(p);
    l.add(q);
    int t = 0;
    for (Point e : l) t = t * 10 + e.x;
    r = digit(r, t == 115 && l.size() == 2);
    Map<String, Point> m = new Map<String, Point>();
    m.put("p", p);
    m.put("q", q);
    r = digit(r, m.get("p").x - m.get("q").x == 6 && m.size() == 2);
    r = digit(r, other() == 6);
    class Twin<T> {
        public T a;
        public T b;
        public Twin(T x, T y) { a = x; b = y; }
        public T left() { return a; }
        public void swap() {
            T s = a;
            a = b;
            b = s;
        }
    };
    ;
    Twin<Point> w = new Twin<Point>(p, q);
    w.swap();
    r = digit(r, w.left().x == 5);
    return r;
}
