// expect-result: 111111111
// Every compound assignment (-= *= /= %= &= |= ^= <<= >>=) on int and long
// locals, fields and elements; prefix and postfix -- and ++ with the value
// each gives; ~ on int and long; a compound assignment to a byte, short or
// char keeps the variable's own width. Each check adds a digit: 1 when it
// holds, 2 when not.
class Box {
    public int f;
    public long g;
    public int[] a = new int[3];
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    int x = 0xF0;
    x &= 0x3C;                     // 11110000 & 00111100 = 00110000 = 48
    x |= 5;                        // 110101 = 53
    x ^= 0xFF;                     // 11001010 = 202
    x %= 7;                        // 202 - 7 * 28 = 6
    x <<= 4;                       // 96
    x >>= 2;                       // 24
    x -= 30;                       // -6
    x /= 4;                        // -1.5 cut toward zero: -1
    r = digit(r, x == -1);
    long y = 5000000000L;
    y %= 3;                        // 5000000000 = 3 * 1666666666 + 2: 2
    y <<= 40;                      // 2^41
    y >>= 38;                      // 2^3 = 8
    y |= 8589934592L;              // 2^33 + 8
    y &= 4294967295L;              // the low 32 bits: 8
    y ^= 13;                       // 1000 ^ 1101 = 0101 = 5
    y *= -3;                       // -15
    y /= 4;                        // -3.75 cut toward zero: -3
    r = digit(r, y == -3);
    Box b = new Box();
    b.f = 100;
    b.f -= 1;                      // 99 = 0x63
    b.f &= 0x0F;                   // 3
    b.f |= 0x10;                   // 19 = 10011
    b.f ^= 0x11;                   // 10011 ^ 10001 = 00010 = 2
    b.f >>= 1;                     // 1
    b.f <<= 5;                     // 32
    b.f %= 10;                     // 2
    b.f *= 7;                      // 14
    r = digit(r, b.f == 14);
    int v = b.f++ + ++b.f;         // 14 (then 15), then 16: 30
    b.g = 7;
    b.g--;
    --b.g;                         // 5
    b.g -= 10;                     // -5
    r = digit(r, v == 30 && b.f == 16 && b.g == -5);
    b.a[0] = 50;
    b.a[0] /= 3;                   // 16
    b.a[0] %= 5;                   // 1
    b.a[0] <<= 3;                  // 8
    b.a[1] = 9;
    --b.a[1];                      // 8
    b.a[1]--;                      // 7
    b.a[2] = 6;
    b.a[2] -= 4;                   // 2
    r = digit(r, b.a[0] + b.a[1] * 10 + b.a[2] * 100 == 278);
    int d = 10;
    --d;                           // 9
    d--;                           // 8
    int e = --d * 10 + d--;        // --d gives 7: 70; d-- gives 7 and leaves 6
    r = digit(r, e == 77 && d == 6);
    int[] w = {4, 5};
    int before = w[1]--;           // 5, then w[1] is 4
    int after = --w[0];            // 3
    r = digit(r, before * 100 + after * 10 + w[1] == 534);
    int z = ~5;                    // -6
    long lz = ~0L;                 // -1
    r = digit(r, z == -6 && lz == -1 && ~z == 5);
    byte bb = 250;
    bb += 10;                      // 260 in 8 bits: 4
    short sh = 32767;
    sh += 1;                       // wraps to -32768
    char ch = 65;
    ch += 2;                       // 67
    r = digit(r, bb == 4 && sh == -32768 && ch == 67);
    return r;
}
