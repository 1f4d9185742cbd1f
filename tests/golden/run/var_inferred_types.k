// expect-result: 111111111
// var locals take the type of their initialiser: int, long, double, String,
// a class, arrays, the result of a call; later declarators of the same
// statement take the first one's type; var counters and var in a nested
// block. Integer division shows whether a value was taken as an integer.
// Each check adds a digit: 1 when it holds, 2 when not.
class Cell { public int v; public Cell(int a) { v = a; } public int twice() { return v * 2; } };
long big() { return 4000000000L; }
int digit(int r, bool held) { if (held) return r * 10 + 1; return r * 10 + 2; }
int main(String[] args) {
    int r = 0;
    var a = 17; a += 5; a++;                        // 23
    var half = a / 2;                               // int: 11
    r = digit(r, a == 23 && half == 11);
    var b = big(); b = b / 1000 + a;                // 4000000 + 23
    var third = b / 3;                              // long: 1333341
    r = digit(r, b == 4000023L && third == 1333341L);
    var c = 0.5; c = c * a;                         // double: 11.5
    r = digit(r, c == 11.5);
    var s = "ab"; s = s + "cd";
    r = digit(r, s.length() == 4);
    var cell = new Cell(6); cell.v += a;            // 29
    r = digit(r, cell.twice() == 58);
    var squares = new int[4];
    for (var i = 0; i < squares.length; i++) squares[i] = i * i;   // 0 1 4 9
    r = digit(r, squares[1] + squares[2] + squares[3] == 14);
    var x = 7, y = 2;                               // y is an int too: 7 / 2 = 3
    r = digit(r, x / y == 3);
    var cells = new Cell[] {cell, new Cell(1)};
    var total = 0;
    for (var j = 0; j < cells.length; j++) total += cells[j].v;    // 29 + 1
    r = digit(r, total == 30);
    var sum = 0L;
    { var step = 3; var k = 0; while (k < 4) { sum += step * k; k++; } }   // 0 + 3 + 6 + 9
    r = digit(r, sum == 18);
    return r;
}
