// expect-result: 16383
// The Array class's operations on arrays of ints, longs, Strings and
// objects: get and set of an element, getLength, isArray, arrayCopy of a
// range into another array, getComponentType (the Class value of the
// elements) and newArray (a new array of that component class). Each check
// one bit: 2^14 - 1 = 16383.
class Box : Object {
    public int v;
    public Box(int n) { v = n; }
};
int main(String[] args) {
    int ok = 0;
    int[] a = new int[4];               // 0 0 0 0
    a[1] = 7;
    Array.set(a, 2, 9);                 // 0 7 9 0
    if (a[2] == 9 && a[3] == 0) ok |= 1;
    if ((int)Array.get(a, 1) == 7) ok |= 2;
    if (Array.getLength(a) == 4) ok |= 4;
    Box one = new Box(1);
    if (Array.isArray(a) && !Array.isArray(one)) ok |= 8;
    // b = 6 0 0 0 0; copying a[1..3] = 7 9 0 to b[2..4] gives 6 0 7 9 0.
    int[] b = new int[5];
    b[0] = 6;
    Array.arrayCopy(a, 1, b, 2, 3);
    if (b[0] == 6 && b[1] == 0 && b[2] == 7 && b[3] == 9 && b[4] == 0) ok |= 16;
    if (a[1] == 7 && a[2] == 9) ok |= 32;    // the source stays
    // Objects: bs = one, two, nilptr.
    Box[] bs = new Box[3];
    Array.set(bs, 0, one);
    Array.set(bs, 1, new Box(2));
    if (bs[0] == one && bs[1].v == 2 && bs[2] == nilptr) ok |= 64;
    Box two = (Box)Array.get(bs, 1);
    if (two.v == 2 && two == bs[1]) ok |= 128;
    // cs = nilptr nilptr nilptr; bs[0..1] to cs[1..2]: nilptr, one, two.
    Box[] cs = new Box[3];
    Array.arrayCopy(bs, 0, cs, 1, 2);
    if (cs[0] == nilptr && cs[1] == one && cs[2] == two) ok |= 256;
    // The elements of a Box[] are of Box's class.
    if (Array.getComponentType(bs) == one.getClass()) ok |= 512;
    // A new int[3] from a's component class; its length is 3, it holds ints.
    int[] fresh = (int[])Array.newArray(Array.getComponentType(a), 3);
    fresh[2] = 4;
    if (Array.getLength(fresh) == 3 && fresh.length == 3 && fresh[2] == 4) ok |= 1024;
    // A new Box[2] from bs's component class.
    Box[] more = (Box[])Array.newArray(Array.getComponentType(bs), 2);
    Array.set(more, 0, two);
    if (more.length == 2 && more[0] == two) ok |= 2048;
    // longs and Strings.
    long[] wide = new long[2];
    Array.set(wide, 1, 5);
    if (wide[1] == 5 && Array.getLength(wide) == 2) ok |= 4096;
    String[] words = new String[2];
    Array.set(words, 0, "x");
    if (words[0] == "x" && (String)Array.get(words, 0) == "x") ok |= 8192;
    return ok;
}
