// expect-result: 111111111
// Values of bool, byte, char, short, float and String kept in locals,
// fields and array elements, passed as arguments and returned: each keeps
// its own width (a byte and a char unsigned, a short signed) and a float its
// own precision; fields and elements start at their type's zero. Each check
// adds a digit: 1 when it holds, 2 when not.
class Rec {
    public bool flag;
    public byte b;
    public char c;
    public short s;
    public float f;
    public String name;
};
byte half(byte v) { return (byte)(v / 2); }
char next(char c) { return (char)(c + 1); }
short negate(short s) { return (short)(-s); }
float scale(float f, float k) { return f * k; }
bool both(bool a, bool b) { return a && b; }
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Rec fresh = new Rec();
    Object noName = fresh.name;                     // compared as an object: a String's == is its method
    r = digit(r, !fresh.flag && fresh.b == 0 && fresh.c == 0 && fresh.s == 0 && fresh.f == 0 && noName == nilptr);
    Rec x = new Rec();
    x.flag = true;
    x.b = 200;
    x.c = 'Z';                                      // 90
    x.s = -300;
    x.f = 0.25;
    x.name = "abc";
    r = digit(r, x.flag && x.b + x.c == 290 && x.s * 2 == -600 && x.f * 4 == 1 && x.name.length() == 3);
    bool t = x.flag;
    byte lb = x.b;
    char lc = x.c;
    short ls = x.s;
    float lf = x.f;
    String ln = x.name;
    r = digit(r, t && lb == 200 && lc == 90 && ls == -300 && lf == 0.25 && ln.length() == 3);
    bool[] bs = new bool[3];
    bs[1] = true;
    byte[] ba = new byte[2];
    ba[0] = 255;
    ba[1] = (byte)(ba[0] + 1);                      // 256 in 8 bits: 0
    r = digit(r, !bs[0] && bs[1] && !bs[2] && ba[0] == 255 && ba[1] == 0);
    char[] ca = new char[2];
    ca[0] = 'a';                                    // 97
    ca[1] = (char)(ca[0] - 32);                     // 'A', 65
    short[] sa = new short[2];
    sa[0] = -2;
    sa[1] = (short)(sa[0] * 1000);                  // -2000
    r = digit(r, ca[0] + ca[1] == 162 && sa[0] + sa[1] == -2002);
    float[] fa = new float[2];
    fa[0] = 1.5;
    fa[1] = fa[0] * 2;                              // 3.0
    String[] sn = new String[2];
    sn[1] = "xy";
    Object noText = sn[0];
    r = digit(r, fa[0] + fa[1] == 4.5 && noText == nilptr && sn[1].length() == 2);
    byte halfOf = half(x.b);                        // 100
    char after = next(lc);                          // 91
    short back = negate(ls);                        // 300
    r = digit(r, halfOf == 100 && after == 91 && back == 300);
    float scaled = scale(lf, 6);                    // 1.5
    r = digit(r, scaled == 1.5 && both(t, bs[1]) && !both(t, bs[2]));
    t = bs[2];                                      // stores into locals declared before
    lf = 3;                                         // an int into a float: 3.0
    lf = lf / 2;                                    // 1.5
    ln = ln + "d";
    lc = 'q';                                       // 113
    ls = -7;
    r = digit(r, !t && lf == 1.5 && ln.length() == 4 && lc == 113 && ls * ls == 49);
    return r;
}
