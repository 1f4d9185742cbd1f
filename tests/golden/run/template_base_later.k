// expect-result: 4242
// A template instance named in its base class's body above the base's
// later members (a parameter, a result, a field): it takes every member of
// the base, fields laid out before its own and methods it overrides, as a
// base declared further down the file gives them in any order.
int check(int got, int want, int id) {
    if (got == want) return 0;
    return id;
}
class Box<T> : Base {
    public T item;
    public int count() { return late + twice(item); }
    public int kind() override { return 2; }
};
class Base {
    public Box<short> spare;
    public int size(Box<int> b) { b.item = 5; return b.count(); }
    public Box<int> make() { return new Box<int>(); }
    public int late = 7;
    public int twice(int v) { return v * 2; }
    public int more = 100;
    public int kind() { return 1; }
};
int main(String[] args) {
    int bad = 0;
    Base base = new Base();
    Box<int> b = base.make();
    // late 7 + twice(5) 10
    bad += check(base.size(b), 17, 1);
    // item is a slot of its own: late and more keep their values.
    bad += check(b.late * 1000 + b.more + b.item, 7105, 2);
    // kind() through the base calls the instance's override.
    Base asBase = b;
    bad += check(asBase.kind() * 10 + base.kind(), 21, 3);
    // An instance of the short argument: item 3, late 7 + twice(3) 6.
    base.spare = new Box<short>();
    base.spare.item = 3;
    bad += check(base.spare.count(), 13, 4);
    if (bad != 0) return bad;
    return 4242;
}
