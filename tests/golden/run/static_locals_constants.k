// expect-result: 11111
// A static local keeps its value from call to call, its initialiser run
// once as the program starts; two functions each have their own of one
// name. Constant locals and constant fields, plain and static, fold into
// the code that reads them. Each check adds a digit: 1 when it holds, 2 when
// not.
int counter() {
    static int calls = 10;
    calls++;
    return calls;
}
int other() {
    static int calls = 100;
    calls += 5;
    return calls;
}
long growing(int k) {
    static long total = 1;
    total = total * k;
    return total;
}
class Limits {
    const int K = 5;
    public static const int S = 7;
    public int both() {
        int x = K;
        int y = S;
        return x * 10 + y;
    }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    counter();
    counter();
    int third = counter();                           // 11, 12, 13
    r = digit(r, third == 13);
    other();
    r = digit(r, other() == 110 && counter() == 14);  // 105, 110; the other calls is untouched
    growing(3);
    growing(1000);
    r = digit(r, growing(2000000) == 6000000000L);    // 1 * 3 * 1000 * 2000000
    const int LIMIT = 4;
    const long BIG = 5000000000L;
    int under = 0;
    for (int i = 0; i < LIMIT * 2; i++) under++;
    r = digit(r, under == 8 && BIG / LIMIT == 1250000000L);
    Limits l = new Limits();
    r = digit(r, l.both() == 57 && Limits.S * 2 == 14);
    return r;
}
