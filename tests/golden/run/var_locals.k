// expect-result: 774788191
// Locals declared with `var` hold the type of their first value from the
// declaration on: ints, longs, doubles, Strings, objects and arrays, each
// read, stepped and given compound assignments afterwards.
class Counter {
    public int hits;
    public Counter(int start) { hits = start; }
    public int bump(int by) { hits += by; return hits; }
};
long triple(long x) { return x * 3; }
int main(String[] args) {
    var n = 17;
    n += 5;                                 // 22
    n++;                                    // 23
    --n;                                    // 22
    n = n * 3 - 1;                          // 65
    n %= 7;                                 // 65 = 9 * 7 + 2 -> 2
    var big = 3000000000L;
    big += n;                               // 3000000002
    big = triple(big) / 1000;               // 9000000006 / 1000 = 9000000
    big--;                                  // 8999999
    var d = 2.5;
    d *= 4;                                 // 10.0
    d -= 0.25;                              // 9.75
    d = d / 2;                              // 4.875
    var s = "ab";
    s = s + "cd" + n;                       // "abcd2"
    s = s + "!";                            // "abcd2!"
    var c = new Counter(40);
    var got = c.bump(2);                    // 42
    c.hits -= 30;                           // 12
    var a = new int[5];
    for (var i = 0; i < a.length; i++) a[i] = i * i;    // 0 1 4 9 16
    a[3] += 100;                            // 109
    var sum = 0;
    for (var i = 0; i < a.length; i++) sum += a[i];     // 0 + 1 + 4 + 109 + 16 = 130
    var names = new String[2];
    names[0] = s;
    names[1] = s + names[0];                // "abcd2!abcd2!"
    int flags = 0;
    if (big == 8999999L) flags += 1;
    if (d == 4.875) flags += 2;
    if (s == "abcd2!") flags += 4;
    if (s.length() == 6) flags += 8;
    if (names[1].length() == 12) flags += 16;
    int r = n;                              // 2
    r = r * 100 + got;                      // 242
    r = r * 100 + c.hits;                   // 24212
    r = r * 1000 + sum;                     // 24212130
    return r * 32 + flags;                  // 774788160 + 31
}
