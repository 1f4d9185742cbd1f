// expect-result: 1111111
// An argument whose type differs from its parameter's is converted as it is
// passed: to byte (low 8 bits, unsigned), short (low 16, signed), char (low
// 16, unsigned), long, float and double; overloads by parameter type take
// the argument unchanged when one fits exactly. Each check adds a digit: 1
// when it holds, 2 when not.
int asByte(byte v) { return v; }
int asShort(short v) { return v; }
int asChar(char v) { return v; }
long asLong(long v) { return v * 2; }
double asFloat(float v) { return v; }
double asDouble(double v) { return v / 4; }
int kind(int v) { return 1; }
int kind(long v) { return 2; }
int kind(double v) { return 3; }
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    int big = 300;
    int negative = -1;
    r = digit(r, asByte(big) == 44 && asByte(negative) == 255);     // 300 - 256; 0xFF
    int wide = 98304;                                               // 0x18000
    r = digit(r, asShort(wide) == -32768 && asShort(negative) == -1);  // 0x8000 read signed
    r = digit(r, asChar(wide) == 32768 && asChar(negative) == 65535);
    r = digit(r, asLong(2000000000) == 4000000000L && asLong(negative) == -2);
    r = digit(r, asFloat(big) == 300 && asDouble(big) == 75 && asDouble(3) == 0.75);
    byte small = 7;
    char letter = 'a';
    r = digit(r, asLong(small) == 14 && asDouble(letter) == 24.25);   // 97 / 4
    long l = 5;
    r = digit(r, kind(big) == 1 && kind(l) == 2 && kind(2.5) == 3);
    return r;
}
