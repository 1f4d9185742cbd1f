// expect-result: 32767
// Vector and Map: every method as its class declares it, for-each over a
// Vector's items and over a Map's keys (in the order of the key type's
// comparison: numbers and Strings ascending, a class by its operators), the
// Map's iterator. Each check sets one bit: fifteen give 2^15 - 1 = 32767.
class Point {
    public int x;
    public int y;
    public Point(int a, int b) { x = a; y = b; }
    // Points order by x, then by y.
    public bool operator == (Point o) { return x == o.x && y == o.y; }
    public bool operator != (Point o) { return !(x == o.x && y == o.y); }
    public bool operator < (Point o) { return x < o.x || (x == o.x && y < o.y); }
    public bool operator > (Point o) { return x > o.x || (x == o.x && y > o.y); }
};
class Registry {
    public Map<String, int> counts;
    public Registry() { counts = new Map<String, int>(); }
    public void see(String name) {
        if (counts.containsKey(name)) counts.put(name, counts.get(name) + 1);
        else counts.put(name, 1);
    }
};
Vector<int> evens(int n) {
    Vector<int> v = new Vector<int>();
    for (int i = 0; i < n; i++) v.add(2 * i);
    return v;
}
int main(String[] args) {
    int ok = 0;
    Vector<int> v = evens(5);                   // 0 2 4 6 8
    v.insert(1, 5);                             // 0 5 2 4 6 8
    v.remove(3);                                // by position: 0 5 2 6 8
    v.set(0, 9);                                // 9 5 2 6 8
    int digits = 0;
    int e;
    for (e : v) digits = digits * 10 + e;
    if (digits == 95268) ok |= 1;
    if (v.size() == 5 && v.get(3) == 6 && v[4] == 8) ok |= 2;
    v[2] = 7;                                   // 9 5 7 6 8
    if (v.indexOf(7) == 2 && v.lastIndexOf(9) == 0 && v.contains(8) && !v.contains(2)) ok |= 4;
    v.clear();
    if (v.size() == 0) ok |= 8;
    // Vector's get past the end declares IllegalArgumentException.
    try {
        v.get(0);
    } catch (IllegalArgumentException ex) {
        ok |= 16;
    }
    // Map<int, String>: keys walk ascending whatever the order of puts: 2 5 9.
    Map<int, String> names = new Map<int, String>();
    names.put(9, "nine");
    names.put(2, "two");
    names.put(5, "five");
    names[5] = "FIVE";                          // replaces the value of 5
    int keys = 0;
    int k;
    for (k : names) keys = keys * 10 + k;
    if (keys == 259 && names.size() == 3) ok |= 32;
    if (names.get(5) == "FIVE" && names[2] == "two" && names.containsKey(9) && !names.containsKey(3)) ok |= 64;
    if (names.remove(9) == "nine" && names.size() == 2) ok |= 128;
    // The iterator stands at each entry in key order: "2two5FIVE".
    Map.Iterator<int, String> it = names.iterator();
    String seen = "";
    while (it.hasNext()) {
        seen = seen + it.getKey() + it.getValue();
        it.next();
    }
    names.clear();
    if (seen == "2two5FIVE" && names.size() == 0 && !names.containsKey(2)) ok |= 256;
    // A Map kept in a field, keyed by Strings: counts of b a b c b a.
    Registry r = new Registry();
    r.see("b"); r.see("a"); r.see("b"); r.see("c"); r.see("b"); r.see("a");
    String order = "";
    String name;
    for (name : r.counts) order = order + name + r.counts.get(name);
    if (order == "a2b3c1") ok |= 512;           // ascending: a, b, c
    // Keys of the program's own class, ordered by its operators: the
    // points (2,1) (1,5) (2,0) (1,5) walk as (1,5) (2,0) (2,1); the second
    // (1,5) is an equal key and replaces the first one's value.
    Map<Point, int> at = new Map<Point, int>();
    at.put(new Point(2, 1), 1);
    at.put(new Point(1, 5), 2);
    at.put(new Point(2, 0), 3);
    at.put(new Point(1, 5), 4);
    int walk = 0;
    Point p;
    for (p : at) walk = walk * 10 + at.get(p);  // values 4 3 1
    if (walk == 431 && at.size() == 3) ok |= 1024;
    if (at.containsKey(new Point(2, 0)) && !at.containsKey(new Point(0, 2))) ok |= 2048;
    // setValue through the iterator: the first entry, (1,5), gets 8.
    Map.Iterator<Point, int> first = at.iterator();
    first.setValue(8);
    if (at.get(new Point(1, 5)) == 8 && first.getKey().y == 5) ok |= 4096;
    // remove through an iterator: the entry it stands at, (1,5).
    at.remove(first);
    if (at.size() == 2 && !at.containsKey(new Point(1, 5)) && at.get(new Point(2, 1)) == 1) ok |= 8192;
    // A Vector of Strings: addAll, remove by object, by position.
    Vector<String> vs = new Vector<String>();
    String[] abc = {"a", "b", "c", "d"};
    vs.addAll(abc);                             // a b c d
    vs.remove("b");                             // a c d
    vs.remove(0);                               // c d
    if (vs.size() == 2 && vs.get(0) == "c" && vs.indexOf("d") == 1) ok |= 16384;
    return ok;
}
