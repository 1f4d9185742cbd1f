// expect-result: 111111111
// Brace initialisers whose elements the array's element type converts. An
// initialiser of constants only becomes the array's raw data, converted
// while compiling (a byte keeps the low 8 bits, unsigned; a short the low 16,
// signed; a fraction is cut toward zero; an int widens with its sign); one
// with any computed element pushes every element and the array converts
// each as it stores it. Each check adds a digit: 1 when it holds, 2 when not.
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    byte[] b = {1, 300, 2.9, 255};          // 1, 300 - 256 = 44, 2, 255
    r = digit(r, b.length == 4 && b[0] + b[1] + b[2] + b[3] == 302);
    short[] s = {70000, -5, 3.7, 32767};    // 70000 - 65536 = 4464, -5, 3, 32767
    r = digit(r, s[1] == -5 && s[0] + s[1] + s[2] + s[3] == 37229);
    long[] l = {5, 3000000000L, 2.5, -7};   // 5 + 3000000000 + 2 - 7
    r = digit(r, l[3] == -7 && l[0] + l[1] + l[2] + l[3] == 3000000000L);
    double[] d = {1, 3000000000L, 0.25, -2};  // 1.0, 3e9, 0.25, -2.0
    r = digit(r, d[1] == 3000000000.0 && d[0] + d[2] + d[3] == -0.75);
    char[] c = {65, 66000};                 // 65, 66000 - 65536 = 464
    float[] f = {1.5, 2};                   // 1.5f, 2.0f
    r = digit(r, c[0] + c[1] == 529 && f[0] + f[1] == 3.5);
    // Computed elements: the array converts them as it stores them.
    int big = 300;
    double frac = 7.75;
    long wide = 4294967297L;                // 2^32 + 1
    short neg = -3;
    byte[] pb = {big, frac, wide, neg};     // 44, 7, 1, 256 - 3 = 253
    r = digit(r, pb[0] + pb[1] + pb[2] + pb[3] == 305);
    long[] pl = {big, frac, wide, neg};     // 300 + 7 + 4294967297 - 3
    r = digit(r, pl[0] + pl[1] + pl[2] + pl[3] == 4294967601L);
    double[] pd = {big, wide, neg, frac};   // 300 + 4294967297 - 3 + 7.75
    r = digit(r, pd[0] + pd[1] + pd[2] + pd[3] == 4294967601.75);
    short[] ps = {big * 300, neg};          // 90000 - 65536 = 24464, -3
    byte[] mix = {1, 300, big};             // one computed element: all pushed, 1 + 44 + 44
    r = digit(r, ps[0] + ps[1] == 24461 && mix[0] + mix[1] + mix[2] == 89);
    return r;
}
