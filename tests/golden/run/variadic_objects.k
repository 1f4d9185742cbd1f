// expect-result: 127
// Surplus arguments packed into an Object[] parameter: objects, ints and
// Strings, read back by the method through casts; an Object[] passed alone
// is passed as it is. Each check one bit: 2^7 - 1 = 127.
class Pair {
    public int a;
    public int b;
    public Pair(int x, int y) { a = x; b = y; }
};
int count(String tag, Object[] rest) { return rest.length; }
int sumInts(Object[] values) {
    int s = 0;
    for (int i = 0; i < values.length; i++) s += (int)values[i];
    return s;
}
String texts(int n, Object[] parts) {
    String all = "";
    for (int i = 0; i < parts.length; i++) all = all + (String)parts[i];
    return all;
}
int main(String[] args) {
    int ok = 0;
    Pair p = new Pair(3, 4);
    if (count("x", p, 7, "s") == 3) ok |= 1;         // p, 7, "s" packed
    if (sumInts(1, 20, 300) == 321) ok |= 2;
    int k = 5;
    if (sumInts(k, k * 2) == 15) ok |= 4;           // 5 + 10
    if (texts(0, "ab", "c", "def") == "abcdef") ok |= 8;
    if (last(1, "z", p).b == 4) ok |= 16;           // the Pair (3, 4)
    Object[] given = new Object[2];
    given[0] = "q";
    given[1] = p;
    if (count("x", given) == 2 && last(given) == second(given)) ok |= 32;  // both p
    // An int among the values is not a String: the cast raises.
    try {
        texts(0, "a", 5);
    } catch (ClassCastException e) {
        ok |= 64;
    }
    return ok;
}
Pair last(Object[] items) { return (Pair)items[items.length - 1]; }
Pair second(Object[] items) { return (Pair)items[1]; }
