// expect-result: 11111111
// Declarations the compiler warns about but compiles as written: a local
// or an enum item named like a type (the name then means the variable,
// the type stays reachable where a type is expected), constants too wide
// for their variable (the stored value keeps the low bits: byte and char
// unsigned, short signed), floating constants into integral variables
// (cut toward zero) and comparisons of unsigned values with 0.
// Each check adds a digit: 1 when it holds, 2 when not.
class Point {
    public int x = 5;
};
enum Mode { Point = 7, Line };
// the item named like the class, read through its enum
int itemSum() { return (int)Mode.Point + (int)Mode.Line; }
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Point p = new Point();
    int Mode = 3;                                // a local named like the enum
    long String = 6L;                            // and one named like String
    r = digit(r, Mode * 2 == 6 && String + 1 == 7L && p.x == 5);
    Mode = Mode + 4;
    String = String * String;
    r = digit(r, Mode == 7 && String == 36L);
    r = digit(r, itemSum() == 15);                // 7 + 8
    byte b = 300;                                // 300 - 256
    short sh = 70000;                            // 70000 - 65536
    char c = 65537;                              // 65537 - 65536
    r = digit(r, b == 44 && sh == 4464 && c == 1);
    short down = -40000;                         // -40000 + 65536 = 25536
    byte negative = -1;                          // 255
    r = digit(r, down == 25536 && negative == 255);
    int cut = 2.75;
    long longCut = -3.5;                         // toward zero: -3
    float exact = 1.5;
    r = digit(r, cut == 2 && longCut == -3L && exact * 2 == 3);
    int seen = 0;
    if (b >= 0) seen = seen + 1;                 // always
    if (negative < 0) seen = seen + 10;          // never
    if (c > 0) seen = seen + 100;                // c is 1
    r = digit(r, seen == 101);
    char none = 0;
    r = digit(r, !(none > 0) && none >= 0);
    return r;
}
