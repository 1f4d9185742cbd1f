// expect-result: 511
// String's methods of plain meaning beyond the everyday ones: append and
// insert of a value's text, comparisons and counts that ignore case, trims,
// the text's bytes and the static fill. Each check sets one bit: nine give
// 2^9 - 1 = 511.
int main(String[] args) {
    int ok = 0;
    // append joins the text of a value of any type, as + does.
    String joined = "key".append("=").append(42).append(true).append('x');
    if (joined == "key=42truex") ok |= 1;
    // insert puts the value's text before the character at the offset.
    if ("abef".insert(2, "cd") == "abcdef" && "ab".insert(0, 7) == "7ab" && "ab".insert(2, 'c') == "abc") ok |= 2;
    // Past the end, insert declares IllegalArgumentException.
    try {
        "ab".insert(3, "x");
    } catch (IllegalArgumentException e) {
        ok |= 4;
    }
    if ("Hello".equalsIgnoreCase("hELLO") && !"Hello".equalsIgnoreCase("Help") && !"a".equalsIgnoreCase(nilptr)) ok |= 8;
    // "ab" in any case stands at 0, 3 and 6 of "AbxaBxab"; in this case only at 6.
    if ("AbxaBxab".countStringIgnoreCase("aB") == 3 && "AbxaBxab".countString("ab") == 1) ok |= 16;
    // The trims take the spaces off one end or both, whatever the flag.
    String padded = "  a b  ";
    if (padded.trim(false) == "a b" && padded.ltrim(false) == "a b  " && padded.rtrim(true) == "  a b") ok |= 32;
    // The bytes of "Az0": 65 122 48.
    byte[] bytes = "Az0".getBytes();
    if (bytes.length == 3 && bytes[0] == 65 && bytes[1] == 122 && bytes[2] == 48) ok |= 64;
    if (String.fill('*', 3) == "***" && String.fill('-', 0).length() == 0) ok |= 128;
    // A negative length declares IllegalArgumentException.
    try {
        String.fill('*', -1);
    } catch (IllegalArgumentException e) {
        ok |= 256;
    }
    return ok;
}
