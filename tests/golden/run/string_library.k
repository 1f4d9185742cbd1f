// expect-result: 131071
// String's methods and StringBuffer, each check one bit: seventeen checks
// give 2^17 - 1 = 131071.
int main(String[] args) {
    int ok = 0;
    String s = "hello, world";
    // h0 e1 l2 l3 o4 ,5 _6 w7 o8 r9 l10 d11
    if (s.length() == 12 && s.charAt(4) == 'o' && s[7] == 'w') ok |= 1;
    if (s.substring(7) == "world" && s.substring(0, 5) == "hello") ok |= 2;
    if (s.indexOf("o") == 4 && s.indexOf('o', 5) == 8 && s.indexOf("xyz") == -1) ok |= 4;
    if (s.lastIndexOf('l') == 10 && s.lastIndexOf("o") == 8 && s.indexOf("l", 4) == 10) ok |= 8;
    if (s.startsWith("hell") && s.endsWith("rld") && !s.startsWith("world")) ok |= 16;
    if (s.countChar('l') == 3 && s.countString("o") == 2) ok |= 32;
    if (s.replace("l", "L") == "heLLo, worLd" && s.upper() == "HELLO, WORLD" && "MiXeD".lower() == "mixed") ok |= 64;
    // split on a char and on a text: "a,bb,ccc" gives three pieces.
    String[] parts = "a,bb,ccc".split(',');
    String[] more = "x--yy--z".split("--");
    if (parts.length == 3 && parts[2] == "ccc" && more.length == 3 && more[1] == "yy") ok |= 128;
    int total = 0;
    for (int i = 0; i < parts.length; i++) total += parts[i].length();
    if (total == 6) ok |= 256;
    if ("-42".parseInt() == -42 && "5000000000".parseLong() == 5000000000L && "17".parseInt() + 1 == 18) ok |= 512;
    if (s.equals("hello, world") && !s.equals("hello") && "abc".compare("abd") < 0) ok |= 1024;
    // Joining integral values of every width: "7" "-3" "9000000000" "x" "true".
    byte b = 7;
    short h = -3;
    long g = 9000000000L;
    char c = 'x';
    String joined = "" + b + h + g + c + true;
    if (joined == "7-39000000000xtrue") ok |= 2048;
    // substring past the end declares IllegalArgumentException.
    try {
        s.substring(3, 40);
    } catch (IllegalArgumentException e) {
        ok |= 4096;
    }
    // StringBuffer: append of every primitive and of a String, insert, length.
    StringBuffer sb = new StringBuffer();
    sb.append("n=");
    sb.append(12);
    sb.append(',');
    sb.append(false);
    sb.append(5000000000L);
    sb.append(b);
    if (sb.toString() == "n=12,false50000000007" && sb.length() == 21) ok |= 8192;
    sb.insert(0, "[");
    sb.insert(1, 'x');
    if (sb.toString().substring(0, 5) == "[xn=1") ok |= 16384;
    StringBuffer from = new StringBuffer("abc");
    from.append("de");
    StringBuffer sized = new StringBuffer(16);  // a capacity, not a text
    sized.append('z');
    if (from.toString() == "abcde" && from.length() == 5 && sized.toString() == "z") ok |= 32768;
    // += on a StringBuffer, clear; a range replaced; searches from an offset:
    // "abcabc" has b at 1 and 4, the last one starting at or before 3 is 1,
    // and the first c from 3 on is at 5.
    StringBuffer acc = new StringBuffer();
    acc += "ab";
    acc += 3;
    String joinedAcc = acc.toString();
    acc.clear();
    if (joinedAcc == "ab3" && acc.length() == 0 && "abcdef".replace(1, 3, "XY") == "aXYdef"
            && "abcabc".lastIndexOf("b", 3) == 1 && "abcabc".indexOf("c", 3) == 5) ok |= 65536;
    return ok;
}
