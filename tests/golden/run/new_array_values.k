// expect-result: 111111111
// new T[] { ... } as a value: an argument, a return value, the right side of
// an assignment to a variable that already holds an array, the owner of
// .length; with elements of the program's classes, Strings and converted
// numbers. Each check adds a digit: 1 when it holds, 2 when not.
class Pt {
    public int x;
    public int y;
    public Pt(int a, int b) { x = a; y = b; }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int sum(int[] a) {
    int s = 0;
    for (int i = 0; i < a.length; i++) s += a[i];
    return s;
}
long lsum(long[] a) {
    long s = 0;
    for (int i = 0; i < a.length; i++) s += a[i];
    return s;
}
int[] triple(int n) { return new int[] {n, n * 2, n * 3}; }
int main(String[] args) {
    int r = 0;
    r = digit(r, sum(new int[] {3, 4, 5}) == 12);
    int[] m = triple(7);                            // 7 14 21
    r = digit(r, m.length == 3 && sum(m) == 42);
    m = new int[] {m[2], m[0]};                     // 21 7: read before the new array replaces m
    r = digit(r, m.length == 2 && m[0] - m[1] == 14);
    r = digit(r, lsum(new long[] {1, 3000000000L, -1}) == 3000000000L);
    r = digit(r, new int[] {9, 8, 7, 6}.length == 4);
    Pt[] ps = new Pt[] {new Pt(1, 2), new Pt(m[1], 4)};
    r = digit(r, ps.length == 2 && ps[0].x + ps[1].x * 10 + ps[1].y * 100 == 471);
    String[] names = new String[] {"ab", "cde", "f" + "gh"};
    r = digit(r, names[0].length() + names[1].length() * 10 + names[2].length() * 100 == 332);
    double[] dd = new double[] {1, 2.5, m[1]};      // 1.0 2.5 7.0
    r = digit(r, dd[0] + dd[1] + dd[2] == 10.5);
    byte[] bb = new byte[] {200, 300};              // 200, 300 - 256 = 44
    r = digit(r, bb[0] + bb[1] == 244);
    return r;
}
