// expect-result: 4095
// StringBuffer's methods that read its text as String's do, and those that
// change the text and give the buffer back. Each check sets one bit: twelve
// give 2^12 - 1 = 4095.
int main(String[] args) {
    int ok = 0;
    StringBuffer b = new StringBuffer("banana band");
    // b0 a1 n2 a3 n4 a5 _6 b7 a8 n9 d10
    if (b.charAt(2) == 'n' && b[7] == 'b' && b.length() == 11) ok |= 1;
    if (b.substring(7) == "band" && b.substring(1, 4) == "ana") ok |= 2;
    // "an" stands at 1, 3 and 8.
    if (b.indexOf("an") == 1 && b.indexOf("an", 4) == 8 && b.indexOf('d') == 10 && b.indexOf('a', 6) == 8) ok |= 4;
    if (b.lastIndexOf("an") == 8 && b.lastIndexOf('a') == 8 && b.lastIndexOf("an", 5) == 3 && b.lastIndexOf('n', 5) == 4)
        ok |= 8;
    if (b.startsWith("bana") && b.endsWith("and") && !b.startsWith("band")) ok |= 16;
    // "banana band" follows its own prefix "banana" and precedes "bar".
    if (b.equals("banana band") && !b.equals("banana") && b.compare("banana") > 0 && b.compare("bar") < 0) ok |= 32;
    if (b.countChar('a') == 4 && b.countString("an") == 3) ok |= 64;
    // Past the text, [] declares IllegalArgumentException.
    try {
        if (b[11] == 'x') ok = 0;
    } catch (IllegalArgumentException e) {
        ok |= 128;
    }
    // replace, upper, lower and appendFill change the text and give the buffer back.
    StringBuffer r = new StringBuffer("a-b-c");
    StringBuffer same = r.replace("-", "+");
    if (same.toString() == "a+b+c" && r.toString() == "a+b+c") ok |= 256;
    r.replace(1, 4, "BCD");                     // "a" + "BCD" + "c"
    if (r.toString() == "aBCDc" && r.length() == 5) ok |= 512;
    if (r.upper().toString() == "ABCDC" && r.lower().toString() == "abcdc") ok |= 1024;
    r.appendFill('!', 3);
    if (r.toString() == "abcdc!!!" && r.appendFill('?', 0).length() == 8) ok |= 2048;
    return ok;
}
