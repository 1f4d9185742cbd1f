// expect-result: 321954287
// Calls of template functions inside operators on the right of an
// assignment, plain and compound: the whole right side is compiled for the
// type of the place assigned, as a declaration's initialiser is.
<T> T same(T a) { return a; }
class V {
    public int v;
    public V(int a) { v = a; }
    public V operator + (int k) { return new V(v + k); }
};
int main(String[] args) {
    int r = 1;
    r = r + same(2) * 100;                  // 1 + 200 = 201
    int q = 0;
    q = same(2) * 100;                      // 200
    q += same(3) * 10;                      // 230
    q -= same(4) + same(5);                 // 230 - 9 = 221
    long w = 0;
    w = same(3000000000L) + 5;              // 3000000005
    double d = 0;
    d = same(1.5) * 2 + 1;                  // 4.0
    int neg = 0;
    neg = -same(7);                         // -7
    var v = same(6) * 7;                    // 42
    V o = new V(10);
    o = o + same(5);                        // V's operator + takes the call as its int: 15
    int flags = 0;
    if (w == 3000000005L) flags += 1;
    if (d == 4.0) flags += 2;
    if (neg == -7) flags += 4;
    if (o.v == 15) flags += 8;
    int result = r * 1000 + q;              // 201221
    result = result * 100 + v;              // 20122142
    return result * 16 + flags;             // 321954272 + 15
}
