// expect-result: 1023
// The compiler's own constants, made where they stand: __line__ and
// __column__ are the 1-based line and column of the name itself (a name on
// the line after its declaration's start is on its own line); __file__ is
// the source's path as the compiler was given it; __k_ver__ is the
// compiler's version; without a .version file the version texts are empty
// and their numbers 0. Columns count from the first character of the line.
// Each check one bit: 2^10 - 1 = 1023.
int lineHere() {
    return __line__;
}
int main(String[] args) {
    int ok = 0;
    if (lineHere() == 10) ok |= 1;
    int here = __line__;
    int next =
        __line__;
    if (here == 15 && next == 17) ok |= 2;
    // "    int col = " is 14 characters: the name starts in column 15.
    int col = __column__;
    if (col == 15) ok |= 4;
    // "    if (" is 8 characters: column 9.
    if (__column__ == 9) ok |= 8;
    // Line 25; "    int sum = __line__ + " is 25 characters: column 26.
    int sum = __line__ + __column__;
    if (sum == 51) ok |= 16;
    String file = __file__;
    if (file.endsWith("/builtin_constants.k")) ok |= 32;
    if (__k_ver__.equals("4.9")) ok |= 64;
    if (__appver__.length() == 0 && __productver__.length() == 0) ok |= 128;
    if (__appver_long__ == 0 && __productver_long__ == 0) ok |= 256;
    // Two names on one line: "    int first = " is 16 characters, then
    // "__column__, second = " 21 more: columns 17 and 38.
    int first = __column__, second = __column__;
    if (first == 17 && second == 38) ok |= 512;
    return ok;
}
