// expect-result: 1111111
// Operators a class declares as methods: binary + - * with an object or a
// number on the right, the one-operand -, a comparison, a compound += that
// changes the object itself; the left operand's class decides, also when
// the operator is inherited. Each check adds a digit: 1 when it holds, 2 when
// not.
class Vec {
    public int x;
    public int y;
    public Vec(int a, int b) { x = a; y = b; }
    public Vec operator + (Vec o) { return new Vec(x + o.x, y + o.y); }
    public Vec operator - (Vec o) { return new Vec(x - o.x, y - o.y); }
    public Vec operator * (int k) { return new Vec(x * k, y * k); }
    public Vec operator - () { return new Vec(-x, -y); }
    public bool operator < (Vec o) { return x * x + y * y < o.x * o.x + o.y * o.y; }
    public Vec operator += (Vec o) {
        x += o.x;
        y += o.y;
        return this;
    }
    public int code() { return x * 100 + y; }
};
class Tagged : Vec {
    public Tagged(int a) { super(a, a); }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Vec a = new Vec(3, 4);
    Vec b = new Vec(1, 2);
    Vec s = a + b;                                   // (4, 6)
    r = digit(r, s.code() == 406 && a.code() == 304);
    Vec d = a - b * 2;                               // (3, 4) - (2, 4) = (1, 0)
    r = digit(r, d.code() == 100);
    Vec n = -a;                                      // (-3, -4): -300 - 4
    r = digit(r, n.code() == -304);
    r = digit(r, b < a && !(a < b));                 // 5 < 25
    Vec same = a;
    a += b;                                          // a is changed: (4, 6), and so is what same refers to
    r = digit(r, a.code() == 406 && same.code() == 406);
    Vec chain = (a + b) * 3 - new Vec(10, 10);       // (5, 8) * 3 = (15, 24) - (10, 10) = (5, 14)
    r = digit(r, chain.code() == 514);
    Tagged t = new Tagged(2);
    Vec u = t + t;                                   // the inherited operator: (4, 4)
    r = digit(r, u.code() == 404);
    return r;
}
