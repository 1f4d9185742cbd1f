// What counts as a use for the unused-declaration warning: a call (of a
// global function, of a static method through its class, of an overload
// chosen among several), a new-expression, being a base class, a member
// reached through its class; and the calls no source writes: of a base's
// parameterless constructor when a derived object is made (with or without
// a constructor of its own), of a Map key class's comparison operators by
// the map, of a finalize method by the runtime. Only what nothing reaches is
// reported.
int twice(int v) { return v * 2; }
int pick(int v) { return v; }
int pick(long v) { return 1; } // expect warning 204: 未使用的参数:v // expect warning 324: 已定义但不使用的对象.
class Base {
};
class Made : Base {
};
class Holder {
    public static const int K = 3;
    public static int get() { return K; }
};
class Counted {
    public int n;
    public Counted() { n = 3; }
    public void finalize() { n = 0; }
};
class Kept : Counted {
    public Kept(int k) { } // expect warning 204: 未使用的参数:k
};
class Bare : Counted {
};
class Ord {
    public int v;
    public bool operator > (Ord o) { return v > o.v; }
    public bool operator < (Ord o) { return v < o.v; }
    public bool operator == (Ord o) { return v == o.v; }
    public bool operator != (Ord o) { return v != o.v; }
    public int spare() { return v; } // expect warning 324: 已定义但不使用的对象.
};
class Dropped { // expect warning 324: 已定义但不使用的对象.
    public void finalize() { }
};
class Alone { // expect warning 324: 已定义但不使用的对象.
};
int lonely() { return 0; } // expect warning 324: 已定义但不使用的对象.
int main(String[] args) { // expect warning 204: 未使用的参数:args
    new Made();
    Kept kept = new Kept(1);
    Bare bare = new Bare();
    Map<Ord, int> keyed = new Map<Ord, int>();
    if (keyed == nilptr) return 0;
    return twice(1) + pick(2) + Holder.K + Holder.get() + kept.n + bare.n;
}
