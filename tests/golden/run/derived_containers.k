// expect-result: 8191
// Classes deriving from List, Vector and Map instances (and from such a
// class): for( : ) loops over them find the container through the base
// classes; the container's methods act on the items the derived object
// holds, called from outside, from the class's own methods and through a
// parameter of the container's type; the class's own fields sit beside
// them. Each check one bit: 2^13 - 1 = 8191.
class Bag : List<int> {
    public int extra = 10;
    public Bag() { add(1); }        // the List is set up before this runs
    public int total() {
        int s = 0;
        for (int x : this) s += x;
        return s;
    }
};
class BigBag : Bag {
    public BigBag() { add(100); }   // after Bag(): 1, 100
};
class Stack : Vector<int> {
    public void push2(int a, int b) { add(a); add(b); }
};
class Dict : Map<String, int> {
    public int hits;
};
int count(List<int> l) { return l.size(); }
int main(String[] args) {
    int ok = 0;
    Bag b = new Bag();              // 1
    b.add(3);
    b.add(4);                       // 1 3 4
    int s = 0;
    for (int x : b) s = s * 10 + x; // 1, 13, 134
    if (s == 134) ok |= 1;
    if (b.size() == 3 && b.extra == 10) ok |= 2;
    if (b.total() == 8) ok |= 4;    // 1 + 3 + 4
    if (b.get(1) == 3 && b.contains(4) && b.indexOf(4) == 2) ok |= 8;
    if (count(b) == 3) ok |= 16;
    List.Iterator<int> it = b.iterator();
    int walked = 0;
    while (it.hasNext()) walked = walked * 10 + it.next();   // 134 again
    if (walked == 134) ok |= 32;
    // BigBag: Bag() adds 1, BigBag() 100, then 5: 1 100 5.
    BigBag g = new BigBag();
    g.add(5);
    s = 0;
    for (int x : g) s = s * 1000 + x;   // 1, 1100, 1100005
    if (s == 1100005) ok |= 64;
    if (g.total() == 106 && g.size() == 3) ok |= 128;
    // Stack: 2 7 9.
    Stack st = new Stack();
    st.push2(2, 7);
    st.add(9);
    s = 0;
    for (int x : st) s = s * 10 + x;    // 279
    if (s == 279) ok |= 256;
    if (st.get(1) == 7 && st.size() == 3) ok |= 512;
    // Dict: keys in their order a, b, c whatever the order of the puts.
    Dict d = new Dict();
    d.put("b", 2);
    d.put("c", 3);
    d.put("a", 1);
    String keys = "";
    for (String k : d) keys = keys + k;
    if (keys == "abc") ok |= 1024;
    if (d.get("b") == 2 && d.size() == 3 && d.containsKey("c")) ok |= 2048;
    d.hits = 4;
    if (d.hits == 4 && d.get("a") == 1) ok |= 4096;
    return ok;
}
