// expect-result: 31
// Surplus arguments packed into an Object[] parameter: objects, ints and
// Strings, read back by the method through casts. Each check one bit:
// 2^5 - 1 = 31.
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
    if (count("x", p, 7, "s") == 3) ok |= 1;
    if (sumInts(1, 20, 300) == 321) ok |= 2;
    int k = 5;
    if (sumInts(k, k * 2) == 15) ok |= 4;
    if (texts(0, "ab", "c", "def") == "abcdef") ok |= 8;
    if (first(p, 1, "z").b == 4) ok |= 16;
    return ok;
}
Pair first(Object[] items) { return (Pair)items[0]; }
