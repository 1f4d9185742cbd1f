// expect-result: 1111111
// Switches whose case labels are named constants computed as the program
// starts (so the cases are compared one by one as the switch runs), beside
// literal and folded labels: falling through, a default in the middle, no
// default, break leaving the switch and continue the loop around it, char
// and long selectors, a constant local. Each check adds a digit: 1 when it
// holds, 2 when not.
int seven() { return 7; }
long big() { return 5000000000L; }
class K {
    public static const int A = 2;                 // folded
    public static const int B = seven() * 3;       // 21, computed at start
    public static const int C = seven() + 1;       // 8
    public static const char Z = (char)(seven() + 90);   // 'a'
    public static const long L = big() * 2;
};
int pick(int v) {
    int r = 0;
    switch (v) {
    case K.A: r += 1;
    case K.B: r += 20; break;
    default: r += 300;
    case K.C: r += 4000;
    case 50: r += 50000; break;
    }
    return r;
}
int noDefault(int v) {
    int r = 9;
    switch (v) {
    case K.B: r = 1; break;
    case K.C: return 2;
    }
    return r;
}
int ofChar(char c) {
    switch (c) {
    case K.Z: return 1;
    case 'b': return 2;
    }
    return 3;
}
int ofLong(long v) {
    switch (v) {
    case K.L: return 1;
    case 7: return 2;
    }
    return 3;
}
int local(int v) {
    const int M = seven() * 11;                     // 77
    switch (v) {
    case M: return 1;
    case K.C: return 2;
    }
    return 3;
}
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    // 2: 1 + 20; 21: 20; 8: 4000 + 50000; 50: 50000; 0: 300 + 4000 + 50000
    r = digit(r, pick(2) == 21 && pick(21) == 20 && pick(8) == 54000);
    r = digit(r, pick(50) == 50000 && pick(0) == 54300);
    r = digit(r, noDefault(21) == 1 && noDefault(8) == 2 && noDefault(2) == 9);
    r = digit(r, ofChar('a') == 1 && ofChar('b') == 2 && ofChar('c') == 3);
    r = digit(r, ofLong(10000000000L) == 1 && ofLong(7) == 2 && ofLong(5000000000L) == 3);
    r = digit(r, local(77) == 1 && local(8) == 2 && local(21) == 3);
    int seen = 0;
    for (int i = 0; i < 25; i++) {
        switch (i) {
        case K.B: continue;                          // 21 skips the count
        case K.C: seen += 100; break;                // 8
        }
        seen += 1;
    }
    r = digit(r, seen == 124);                       // 24 counted, 100 once
    return r;
}
