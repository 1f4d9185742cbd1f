// expect-result: 4242
// An anonymous class made in a template method (of an object, static, or
// a function) gets its start-up code where an ordinary method's would be,
// whoever calls the method first: main, or a method of another class.
int check(int got, int want, int id) {
    if (got == want) return 0;
    return id;
}
class Each { public int apply() { return 0; } };
class Holder {
    public int item = 42;
    public <T> int pick(T a) {
        int k = 2;
        Each e = new Each() { public int apply() override { return 5 + k; } };
        return e.apply() * 1000 + item;
    }
    public <T> int lent(T a) {
        Each e = new Each() { public int apply() override { return item + 1; } };
        return e.apply() * 10;
    }
    public static <T> int still(T a) {
        Each e = new Each() { public int apply() override { return 8; } };
        return e.apply() * 10;
    }
};
<T> int loose(T a) {
    Each e = new Each() { public int apply() override { return 9; } };
    return e.apply() + 1;
}
class Other {
    public int own = 3;
    public <T> int twice(T a) {
        Each e = new Each() { public int apply() override { return own * 2; } };
        return e.apply();
    }
    public int via(Holder h) {
        int lent = h.lent(1);
        return lent + own;
    }
};
int main(String[] args) {
    int bad = 0;
    Holder h = new Holder();
    // 7 * 1000 + 42
    int picked = h.pick(5);
    bad += check(picked, 7042, 1);
    // 8 * 10
    int still = Holder.still(5);
    bad += check(still, 80, 2);
    // 9 + 1
    int loosened = loose(5);
    bad += check(loosened, 10, 3);
    Other o = new Other();
    // made (and first called) in Other's method: (42 + 1) * 10 + 3
    bad += check(o.via(h), 433, 4);
    // the anonymous class reads the field of the Other that made it: 3 * 2
    int twice = o.twice(1);
    bad += check(twice, 6, 5);
    if (bad != 0) return bad;
    return 4242;
}
