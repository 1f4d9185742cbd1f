// expect-result: 11111
// Compound assignments and increments of static fields, named through
// their class and from inside it; chained assignments, whose value is the
// value stored, into locals, fields, statics and elements. Each check adds
// a digit: 1 when it holds, 2 when not.
class K {
    public static int total = 1;
    public static long big = 2;
    public int f;
    public static int bump() {
        total += 10;
        return ++total;
    }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    K.total += 5;                                    // 6
    K.total *= 3;                                    // 18
    K.total++;                                       // 19
    --K.total;                                       // 18
    r = digit(r, K.total == 18);
    K.big <<= 33;                                    // 2^34 = 17179869184
    K.big |= 1;
    r = digit(r, K.big == 17179869185L && K.big % 1000 == 185);
    r = digit(r, K.bump() == 29 && K.total == 29);   // 18 + 10, then ++
    int a;
    int b;
    a = b = 7;
    K k = new K();
    k.f = a = 3;
    r = digit(r, a == 3 && b == 7 && k.f == 3);
    int[] arr = new int[2];
    K.total = arr[1] = k.f = 12;
    r = digit(r, K.total == 12 && arr[1] == 12 && k.f == 12 && arr[0] == 0);
    return r;
}
