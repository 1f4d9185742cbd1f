// expect-result: 11111111
// Counted loops with parts left out: for (;;) left by break and by return,
// no condition, no step (continue then goes straight to the condition), no
// initialisation, two declarators and two steps, an empty body. Each check
// adds a digit: 1 when it holds, 2 when not.
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
// The first i whose square is above n.
int firstSquareAbove(int n) {
    for (int i = 1;; i++) {
        if (i * i > n) return i;
    }
    return -1;
}
int main(String[] args) {
    int r = 0;
    int n = 0;
    for (;;) {
        n++;
        if (n * n > 50) break;                      // 7 * 7 = 49, 8 * 8 = 64
    }
    r = digit(r, n == 8);
    int odd = 0;
    for (int i = 0;; i++) {
        if (i > 9) break;
        if (i % 2 == 0) continue;                   // continue runs the step
        odd += i;                                   // 1 + 3 + 5 + 7 + 9
    }
    r = digit(r, odd == 25);
    int k = 0;
    int seen = 0;
    for (; k < 10;) {
        k += 3;
        if (k == 6) continue;
        seen += k;                                  // k 3, 6 (skipped), 9, 12: 3 + 9 + 12
    }
    r = digit(r, seen == 24 && k == 12);
    int steps = 0;
    for (int i = 0, j = 20; i < j; i += 3, j -= 2) steps++;   // (0,20) (3,18) (6,16) (9,14), then (12,12)
    r = digit(r, steps == 4);
    int outer = 0;
    int inner = 0;
    for (;;) {
        outer++;
        int t = 0;
        for (;;) {
            t++;
            inner++;
            if (t >= outer) break;                  // leaves the inner loop only
        }
        if (outer == 4) break;
    }
    r = digit(r, outer == 4 && inner == 10);        // 1 + 2 + 3 + 4
    r = digit(r, firstSquareAbove(30) == 6 && firstSquareAbove(0) == 1);   // 25 <= 30 < 36; 0 < 1
    int c = 0;
    int total = 0;
    for (;;) {
        c++;
        if (c < 5) continue;
        total = c * 10;
        break;
    }
    r = digit(r, total == 50);
    int p;
    for (p = 1; p < 100; p = p * 3) {
    }
    r = digit(r, p == 243);                         // 1 3 9 27 81 243
    return r;
}
