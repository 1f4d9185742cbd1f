// expect-result: 32767
// List and its iterator; for-each over a List of ints and of the program's
// own objects; a List kept in a field, passed to a method and returned. Each
// check sets one bit of the result, so all fifteen give 2^15 - 1 = 32767.
class Item {
    public int w;
    public Item(int v) { w = v; }
};
class Bag {
    public List<Item> items;
    public Bag() { items = new List<Item>(); }
    public void put(int v) { items.add(new Item(v)); }
    public int digits() {
        int t = 0;
        Item it;
        for (it : items) t = t * 10 + it.w;
        return t;
    }
};
List<int> squares(int n) {
    List<int> l = new List<int>();
    for (int i = 1; i <= n; i++) l.add(i * i);
    return l;
}
int sum(List<int> l) {
    int s = 0;
    int x;
    for (x : l) s += x;
    return s;
}
int main(String[] args) {
    int ok = 0;
    List<int> q = squares(4);                   // 1 4 9 16
    if (sum(q) == 30) ok |= 1;                  // 1 + 4 + 9 + 16
    q.add(0, 7);                                // 7 1 4 9 16
    if (q.pollLast() == 16) ok |= 2;            // 7 1 4 9
    if (q.pollHead() == 7) ok |= 4;             // 1 4 9
    if (q.size() == 3 && q.get(2) == 9) ok |= 8;
    q.add(4);                                   // 1 4 9 4
    if (q.indexOf(4) == 1 && q.lastIndexOf(4) == 3 && q.indexOf(5) == -1) ok |= 16;
    if (q.contains(9) && !q.contains(5)) ok |= 32;
    // The iterator walks 1 4 9 4 in order: digits 1494.
    List.Iterator<int> it = q.iterator();
    int walk = 0;
    while (it.hasNext()) walk = walk * 10 + it.next();
    if (walk == 1494) ok |= 64;
    Bag b = new Bag();
    b.put(3);
    b.put(1);
    b.put(2);
    if (b.digits() == 312) ok |= 128;
    Item second = b.items.get(1);               // the Item of 1
    b.items.remove(second);                     // 3 2
    if (b.digits() == 32 && b.items.size() == 2) ok |= 256;
    if (b.items.get(0).w == 3 && b.items.contains(second) == false) ok |= 512;
    q.clear();
    if (q.size() == 0 && sum(q) == 0) ok |= 1024;
    // continue skips 4, break stops at 25: 1 + 9 + 16 = 26.
    List<int> z = squares(6);                   // 1 4 9 16 25 36
    int picked = 0;
    int v;
    for (v : z) {
        if (v == 4) continue;
        if (v > 20) break;
        picked += v;
    }
    if (picked == 26) ok |= 2048;
    // A List of Strings: add at a position, remove an element by value.
    List<String> words = new List<String>();
    words.add("b");
    words.add("d");
    words.add(1, "c");                          // b c d
    words.add(0, "a");                          // a b c d
    words.remove("c");                          // a b d
    String all = "";
    String w;
    for (w : words) all = all + w;
    if (all == "abd") ok |= 4096;
    // A return from inside the loop leaves it with the first square above 10.
    if (firstAbove(squares(5), 10) == 16) ok |= 8192;
    // Through an iterator: set the item it stands at; addAll appends an
    // array's elements. (Where an iterator stands after an insert or a
    // remove through it is the runtime's.)
    List<int> n = squares(3);                   // 1 4 9
    List.Iterator<int> at = n.iterator();
    at.next();                                  // gives 1, now at 4
    at.set(2);                                  // 1 2 9
    int[] extra = {5, 6};
    n.addAll(extra);                            // 1 2 9 5 6
    if (sum(n) == 23 && n.get(2) == 9 && n.size() == 5) ok |= 16384;
    return ok;
}
int firstAbove(List<int> l, int limit) {
    int x;
    for (x : l) {
        if (x > limit) return x;
    }
    return -1;
}
