// expect-result: 111111111
// Operators on constants are computed while compiling: integer quotients
// cut toward zero and remainders keep the left operand's sign, shifts of a
// negative constant fill with its sign, a double or a long on either side
// widens the other; named constants fold like literals. Folding is in 64
// bits, so it equals the operator on int variables where no int overflows.
// Each check adds a digit: 1 when it holds, 2 when not.
class Limits {
    public static const int K = 6 * 7;
    public static const long BIG = 1L << 40;
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    r = digit(r, 7 / 2 == 3 && -7 / 2 == -3 && -7 % 2 == -1 && 7 % -2 == 1 && (3 + 4) * 5 - 6 == 29);
    const int N = -8;
    r = digit(r, N >> 1 == -4 && N << 2 == -32 && (N & 0xF) == 8 && (N | 3) == -5 && (N ^ -1) == 7);
    r = digit(r, 5000000000L / 3 == 1666666666L && Limits.BIG == 1099511627776L && (1L << 62) >> 60 == 4);
    r = digit(r, 1.5 + 2 == 3.5 && 2 + 1.5 == 3.5 && 7 / 2.0 == 3.5 && 1 / 4.0 * 2 == 0.5);
    r = digit(r, 3 * 5000000000L == 15000000000L && 'a' + 1 == 98);
    const int K2 = Limits.K - 2;
    int[] sized = new int[2 * 3];
    r = digit(r, K2 == 40 && sized.length == 6);
    int a = 7;
    int b = -2;
    int m = -7;
    long l = 5000000000L;
    r = digit(r, a / b == 7 / -2 && a % b == 7 % -2 && m / 2 == -7 / 2 && m % 2 == -7 % 2);
    int n = N;
    r = digit(r, n >> 1 == N >> 1 && (n & 0xF) == (N & 0xF) && l / 3 == 5000000000L / 3 && a * l == 7 * 5000000000L);
    double half = 0.5;
    r = digit(r, half + a == 0.5 + 7 && a / 2.0 == 7 / 2.0);
    return r;
}
