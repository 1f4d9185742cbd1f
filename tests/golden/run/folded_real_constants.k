// expect-result: 11111111
// Operators on floating constants are computed while compiling. A named
// float constant holds a float value: with an int or another float beside
// it the sum, difference, product and quotient are float; a double beside
// it (a literal is always a double) makes the whole double. Each folded
// value must equal the same operator computed on variables at run time.
// Each check adds a digit: 1 when it holds, 2 when not.
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
const float QUARTER = 0.25;
const float THREE_HALVES = 1.5;
const double TENTH = 0.1;
int main(String[] args) {
    int r = 0;
    // float and int: 0.25 * 8 = 2, 0.25 / 2 = 0.125, 1.5 - 1 = 0.5, 3 + 0.25 = 3.25
    r = digit(r, QUARTER * 8 == 2 && QUARTER / 2 == 0.125 && THREE_HALVES - 1 == 0.5 && 3 + QUARTER == 3.25);
    // float and float: 1.5 + 0.25 = 1.75, 1.5 * 0.25 = 0.375, 1.5 / 0.25 = 6, 0.25 - 1.5 = -1.25
    r = digit(r, THREE_HALVES + QUARTER == 1.75 && THREE_HALVES * QUARTER == 0.375 && THREE_HALVES / QUARTER == 6 &&
                     QUARTER - THREE_HALVES == -1.25);
    // float and double literal: 0.25 * 4.0 = 1.0, 1.5 / 0.5 = 3.0, 0.25 + 0.5 = 0.75
    r = digit(r, QUARTER * 4.0 == 1.0 && THREE_HALVES / 0.5 == 3.0 && QUARTER + 0.5 == 0.75);
    // double literals alone: 1.5 * 4.0 = 6, 7.0 / 2.0 = 3.5, 0.5 - 2.0 = -1.5
    r = digit(r, 1.5 * 4.0 == 6 && 7.0 / 2.0 == 3.5 && 0.5 - 2.0 == -1.5);
    // the folded value kept in variables of each type: a float takes 6 and 0.375 exactly
    float f = THREE_HALVES * 4;
    float g = THREE_HALVES * QUARTER;
    double d = TENTH * 10;                     // 0.1 * 10 in double is exactly 1.0
    r = digit(r, f == 6 && g == 0.375 && d == 1.0);
    // each folded value equals the operator on variables: the same type, the same rounding
    float q = QUARTER;
    float t = THREE_HALVES;
    double tenth = TENTH;
    r = digit(r, q * 8 == QUARTER * 8 && t / q == THREE_HALVES / QUARTER && tenth * 3 == TENTH * 3 &&
                     tenth + q == TENTH + QUARTER);
    // 0.1 * 3 in double is 0.30000000000000004, not the literal 0.3: folded in double, not rounded to float
    r = digit(r, TENTH * 3 != 0.3 && TENTH * 3 > 0.3);
    // a quotient no float holds exactly: 0.25 / 3 folded in float is the float nearest 1/12
    // (0.0833333358...), not the double 1/12; 0.25 / 0.75 folds in double (1/3), rounded
    // only when kept in a float
    float third = QUARTER / 0.75;
    r = digit(r, QUARTER / 3 != 0.25 / 3 && QUARTER / 3 == (float)(0.25 / 3) && third != 1.0 / 3 &&
                     third == (float)(1.0 / 3));
    return r;
}
