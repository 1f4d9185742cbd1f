// expect-result: 1111111
// a[i] = v on an object whose class declares the two-argument "[]" operator
// calls it with the index and the value; a[i] reads through the
// one-argument one. The class keeps what it was given in a plain array,
// doubled, and counts the stores. Each check adds a digit: 1 when it holds,
// 2 when not.
class Grid {
    public int[] cells;
    public int writes;
    public Grid(int n) { cells = new int[n]; }
    public int operator [] (int i) { return cells[i]; }
    public int operator [] (int i, int v) {
        cells[i] = v * 2;
        writes++;
        return v;
    }
};
class Tagged : Grid {
    public Tagged() { super(3); }
};
class Table {
    public int[] byNumber = new int[4];
    public String last = "";
    public int operator [] (int i, int v) {
        byNumber[i] = v;
        return v;
    }
    public int operator [] (String key, int v) {
        last = key;
        byNumber[key.length()] += v;
        return v;
    }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Grid g = new Grid(5);
    g[1] = 7;
    g[4] = 3;
    r = digit(r, g.cells[1] == 14 && g.cells[4] == 6 && g.writes == 2);
    r = digit(r, g[1] + g[4] == 20 && g[0] == 0);      // reads give the doubled values
    for (int i = 0; i < 5; i++) g[i] = i + 1;          // 2 4 6 8 10
    r = digit(r, g[0] + g[1] + g[2] + g[3] + g[4] == 30 && g.writes == 7);
    Grid[] many = {new Grid(2), g};
    many[0][1] = 9;                                    // the array's element, then its operator
    r = digit(r, many[0].cells[1] == 18 && many[1][4] == 10);
    Tagged t = new Tagged();
    t[2] = 11;                                         // the base class's operator
    r = digit(r, t.cells[2] == 22 && t.writes == 1);
    Table tab = new Table();
    tab[3] = 5;
    tab["ab"] = 4;                                     // the String index picks the other operator
    tab["cd"] = 6;
    r = digit(r, tab.byNumber[3] == 5 && tab.byNumber[2] == 10 && tab.last.length() == 2);
    int k = 1;
    g[k + 1] = g[k] * 3;                                // g[1] reads 4: g.cells[2] = 24
    r = digit(r, g.cells[2] == 24 && g[2] == 24);
    return r;
}
