// expect-result: 116
// A class with a field and a method of one name: a name not followed by an
// argument list denotes the field, through an object (o.a, this.a, a
// field's field) as bare, in every position: an element read and store, a
// comparison, an initialiser, an argument, a compound assignment, a step, a
// conditional choice, a static method; with an argument list it calls the
// method.
//   g = new G(0): a = {0, 5, 0}, w = 7, n = 0; o = new G(1): a = {0, 6, 0},
//   w = 8, n = 1; g.peer = o; g.run(o):
//   o.a[1] 6; this.a[2] = 3, a[2] 3; this.a[1] 5; o.w < 10; o.w 8; t = o.a,
//   t[1] 6; peer.a[1] + peer.w = 6 + 8 = 14; peek(o) 14; m = 8;
//   twice(o.w) 16; o.w += 2: 10; o.w++: 11; o.a[0] = 22; o.a(3) 300;
//   o.w() -1; o.n + n = 1 + 0; o.n(5) 1005: no check fails (bad 0);
//   0 * 1000 + o.w * 10 + o.a[1] = 110 + 6 = 116.
int check(int got, int want, int id) {
    if (got == want) return 0;
    return id;
}
class G {
    private int[] a;
    private int w;
    public int n;
    public G peer;
    public G(int k) { a = new int[3]; a[1] = 5 + k; w = 7 + k; n = k; }
    public int a(int v) { return v * 100; }
    public int w() { return -1; }
    public int n(int v) { return v + 1000; }
    public int twice(int v) { return v * 2; }
    public static int peek(G o) { return o.a[1] + o.w; }
    public int run(G o) {
        int bad = check(o.a[1], 6, 1);
        this.a[2] = 3;
        bad += check(a[2], 3, 2);
        bad += check(this.a[1], 5, 3);
        if (o.w < 10) bad += 0; else bad += 4;
        bad += check(o.w, 8, 5);
        int[] t = o.a;
        bad += check(t[1], 6, 6);
        bad += check(peer.a[1] + peer.w, 14, 7);
        bad += check(peek(o), 14, 8);
        int m = o.w > 5 ? o.w : 0;
        bad += check(m, 8, 9);
        bad += check(twice(o.w), 16, 10);
        o.w += 2;
        bad += check(o.w, 10, 11);
        o.w++;
        bad += check(o.w, 11, 12);
        o.a[0] = o.w * 2;
        bad += check(o.a[0], 22, 13);
        bad += check(o.a(3), 300, 14);
        bad += check(o.w(), -1, 15);
        bad += check(o.n + n, 1, 16);
        bad += check(o.n(5), 1005, 17);
        return bad * 1000 + o.w * 10 + o.a[1];
    }
};
int main(String[] args) {
    G g = new G(0);
    G o = new G(1);
    g.peer = o;
    return g.run(o);
}
