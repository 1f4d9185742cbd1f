// expect-result: 255
// An iterator keeps the entry it stands on while entries come and go around
// it; Vector's removeRange, Map's find, the List iterator's get and set, and
// a List's remove by position. Each check sets one bit: eight give 255.
int main(String[] args) {
    int ok = 0;
    Map<int, String> m = new Map<int, String>();
    m.put(5, "five");
    m.put(7, "seven");
    Map.Iterator<int, String> at = m.find(7);
    m.put(1, "one");                            // a smaller key before it: 1 5 7
    m.remove(5);                                // another entry goes: 1 7
    if (at.getKey() == 7 && at.getValue() == "seven") ok |= 1;
    at.next();                                  // behind the last
    if (!at.hasNext() && m.size() == 2) ok |= 2;
    // put gives an iterator on the entry it stored, which a smaller key
    // put afterwards does not move: it walks 3 and 7.
    Map.Iterator<int, String> put = m.put(3, "three");
    m.put(2, "two");                            // 1 2 3 7
    String walk = "";
    while (put.hasNext()) {
        walk = walk + put.getKey();
        put.next();
    }
    if (walk == "37") ok |= 4;
    // A List iterator keeps its item when one is added at the head.
    List<int> l = new List<int>();
    l.add(10);
    l.add(20);
    List.Iterator<int> it = l.iterator();
    it.next();                                  // gives 10, now on 20
    l.add(0, 5);                                // 5 10 20
    if (it.get() == 20 && it.next() == 20 && !it.hasNext()) ok |= 8;
    // set replaces the item the iterator stands on: 6 10 20.
    List.Iterator<int> first = l.iterator();
    first.set(6);
    int sum = 0;
    int x;
    for (x : l) sum += x;
    if (sum == 36 && first.get() == 6) ok |= 16;
    // In a List of Strings, remove(int) takes a position: a c.
    List<String> words = new List<String>();
    words.add("a");
    words.add("b");
    words.add("c");
    words.remove(1);
    if (words.size() == 2 && words.get(1) == "c") ok |= 32;
    // removeRange takes size items from the position on: 0 4 5.
    Vector<int> v = new Vector<int>();
    for (int i = 0; i < 6; i++) v.add(i);
    v.removeRange(1, 3);
    if (v.size() == 3 && v.get(1) == 4 && v.get(2) == 5) ok |= 64;
    // Past the end, removeRange declares IllegalArgumentException.
    try {
        v.removeRange(2, 2);
    } catch (IllegalArgumentException e) {
        ok |= 128;
    }
    return ok;
}
