// expect-result: 111111111
// A name that is no member of the object's class goes to the class's "."
// operator as a String: `o.width` reads o.operator.("width"). An assignment
// `o.width = v` to such a name is offered to the operator of the assignment
// itself with the name and then the value: operator = (String, value), and
// a compound one to its operator (+=). Real members are never offered.
// `++` and `--` on an object call the class's operators: the prefix form
// without argument, the postfix form with the int 0.
// Each check adds a digit: 1 when it holds, 2 when not.
class Bag {
    public int kept;
    public int stores;
    public String lastName;
    public int operator . (String name) {
        if (name.equals("ten")) return 10;
        return name.length() * 100 + kept;
    }
    public int operator = (String name, int v) {
        lastName = name;
        stores = stores + 1;
        kept = v;
        return v * 2;
    }
    public int operator += (String name, int v) {
        kept = kept + v + name.length();
        return kept;
    }
    public int reach() { return this.ten + kept; }
};
class Counter {
    public int n;
    public int last;
    public Counter operator ++ () {
        n = n + 1;
        return this;
    }
    public int operator ++ (int unused) {
        last = unused;
        n = n + 10;
        return n - 10;
    }
    public int operator -- () {
        n = n - 100;
        return n;
    }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Bag b = new Bag();
    b.kept = 3;                                  // a real member: stored, no operator
    r = digit(r, b.kept == 3 && b.stores == 0);
    r = digit(r, b.ten == 10 && b.abcd == 403);  // "abcd": 4 * 100 + 3
    int q = 7;
    b.width = q;                                 // operator =("width", 7): kept 7, one store
    r = digit(r, b.kept == 7 && b.stores == 1 && b.lastName.equals("width"));
    int twice = (b.height = 5);                  // the operator's value is the assignment's: 10
    r = digit(r, twice == 10 && b.kept == 5 && b.lastName.equals("height") && b.stores == 2);
    b.xy += 4;                                   // kept 5 + 4 + 2
    r = digit(r, b.kept == 11 && b.stores == 2);
    r = digit(r, b.reach() == 21 && b.z == 111); // this.ten inside the class; "z": 100 + 11
    Counter c = new Counter();
    c.last = -1;
    ++c;                                         // prefix: n 1
    int before = c++;                            // postfix with 0: n 11, yields 1
    r = digit(r, c.n == 11 && before == 1 && c.last == 0);
    int down = --c;                              // n -89
    r = digit(r, down == -89 && c.n == -89);
    Counter same = ++c;                          // the prefix operator's value: the object itself
    r = digit(r, same == c && c.n == -88);
    return r;
}
