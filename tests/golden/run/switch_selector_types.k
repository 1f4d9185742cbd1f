// expect-result: 1111111
// Switches over selectors of other types than int: char with character
// cases, long with cases beyond the int range, byte, short with negative
// cases, an expression selector, and a case label written as a named
// constant or a folded expression. Each check adds a digit: 1 when it
// holds, 2 when not.
class Codes {
    public static const int LOW = 3;
};
int ofChar(char c) {
    switch (c) {
    case 'a': return 1;
    case 'b':
    case 'c': return 2;
    case 'z': return 26;
    }
    return 0;
}
int ofLong(long v) {
    switch (v) {
    case 5000000000L: return 1;
    case -5000000000L: return 2;
    case 7: return 3;
    default: return 4;
    }
}
int ofByte(byte b) {
    switch (b) {
    case 0: return 10;
    case 200: return 20;
    case 255: return 30;
    }
    return 40;
}
int ofShort(short s) {
    switch (s) {
    case -300: return 1;
    case -1: return 2;
    case 300: return 3;
    }
    return 4;
}
int ofCode(int v) {
    switch (v) {
    case Codes.LOW: return 1;
    case Codes.LOW * 2 + 1: return 2;     // 7
    case 1 << 4: return 3;                // 16
    }
    return 4;
}
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    char c = 'c';
    r = digit(r, ofChar('a') == 1 && ofChar(c) == 2 && ofChar('z') == 26 && ofChar('d') == 0);
    long big = 5000000000L;
    r = digit(r, ofLong(big) == 1 && ofLong(-big) == 2 && ofLong(7) == 3 && ofLong(big + 7) == 4);
    // 5000000000 - 2^32 = 705032704: the same low 32 bits as the first case, yet no case
    r = digit(r, ofLong(705032704) == 4);
    byte b = 200;
    byte top = 255;
    r = digit(r, ofByte(b) == 20 && ofByte(top) == 30 && ofByte((byte)0) == 10 && ofByte((byte)1) == 40);
    short neg = -300;
    short minus = -1;
    r = digit(r, ofShort(neg) == 1 && ofShort(minus) == 2 && ofShort((short)300) == 3 && ofShort((short)0) == 4);
    r = digit(r, ofCode(3) == 1 && ofCode(7) == 2 && ofCode(16) == 3 && ofCode(6) == 4);
    int x = 5;
    int hit = 0;
    switch (x * 2 - 3) {                                 // 7
    case 7: hit = 1; break;
    default: hit = 2;
    }
    r = digit(r, hit == 1);
    return r;
}
