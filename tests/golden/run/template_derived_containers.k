// expect-result: 255
// for( : ) over objects of the program's own templates deriving from
// Vector, List or Map, of a class deriving from such a template and of a
// template deriving from one: the loop finds the container through the
// template instances among the bases, from outside and from the template's
// own method. Each check one bit: 2^8 - 1 = 255.
class GStack<T> : Vector<T> {
    public int walkSum() {
        int n = 0;
        for (T e : this) n += e;
        return n;
    }
};
class GList<T> : List<T> { };
class IntStack : GStack<int> { };
class Deep<T> : GStack<T> {
    public int tag = 6;
};
class GDict<K, V> : Map<K, V> { };
int main(String[] args) {
    int ok = 0;
    GStack<int> st = new GStack<int>();
    st.add(4);
    st.add(5);
    if (st.walkSum() == 9) ok |= 1;
    GList<int> gl = new GList<int>();
    gl.add(2);
    gl.add(7);
    int d = 0;
    for (int x : gl) d = d * 10 + x;        // 2, 27
    if (d == 27) ok |= 2;
    if (st.walkSum() * 1000 + d == 9027) ok |= 4;
    IntStack is = new IntStack();
    is.add(3);
    is.add(1);
    is.add(8);
    d = 0;
    for (int x : is) d = d * 10 + x;        // 3, 31, 318
    if (d == 318) ok |= 8;
    if (is.walkSum() == 12) ok |= 16;       // 3 + 1 + 8, the template's loop on the plain class's object
    Deep<int> dp = new Deep<int>();
    dp.add(9);
    dp.add(6);
    d = 0;
    for (int x : dp) d = d * 10 + x;        // 9, 96
    if (d == 96 && dp.walkSum() == 15 && dp.tag == 6) ok |= 32;
    GDict<String, int> gd = new GDict<String, int>();
    gd.put("b", 2);
    gd.put("a", 1);
    String keys = "";
    for (String k : gd) keys = keys + k;    // the keys in their order: a, b
    if (keys == "ab" && gd.get("b") == 2) ok |= 64;
    GList<String> words = new GList<String>();
    words.add("x");
    words.add("yz");
    int lengths = 0;
    for (String w : words) lengths = lengths * 10 + w.length();   // 1, 12
    if (lengths == 12) ok |= 128;
    return ok;
}
