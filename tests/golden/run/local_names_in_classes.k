// expect-result: 4242
// A local or a parameter hides the member of its class of the same name (a
// static field, a field of the base class, a field of the class a nested
// class is in), and the member is reached again by its simple name where no
// local names it, or through `this` or the class.
int check(int got, int want, int id) {
    if (got == want) return 0;
    return id;
}
class Base {
    public int depth = 40;
};
class Counter : Base {
    public static int made = 5;
    public int tally = 3;
    public int run(int tally) {
        int made = 2;
        int depth = 1;
        return tally * 100 + made * 10 + depth;
    }
    public int fields() { return tally * 100 + made * 10 + depth; }
    public int mixed(int depth) { return depth + this.depth + Counter.made; }
    class Inner {
        public int read() { int made = 8; return tally * 10 + made; }
    };
    public int inner() { Inner i = new Inner(); return i.read(); }
};
int main(String[] args) {
    int bad = 0;
    Counter c = new Counter();
    bad += check(c.run(7), 721, 1);
    bad += check(c.fields(), 390, 2);
    bad += check(c.mixed(6), 51, 3);
    bad += check(c.inner(), 38, 4);
    if (bad != 0) return bad;
    return 4242;
}
