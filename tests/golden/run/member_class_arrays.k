// expect-result: 1111111
// Arrays whose element class is a member class, named through the instance
// it is bound to: a class declared in an anonymous class's method, one
// declared in a class's method, a nested class and a class declared in an
// anonymous class's body, in one and two dimensions; casts to such a class
// and to arrays of it. Each check adds a digit: 1 when it holds, 2 when not.
class Task { public int run() { return 0; } };
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
// Slot is declared in the anonymous class's method: the shape that stopped.
int slots(int n) {
    Task t = new Task() {
        public int run() override {
            class Slot { public int k; public Slot(int x) { k = x * x + n; } };
            ;
            Slot[] s = new Slot[n + 1];
            for (int i = 0; i < n; i++) s[i] = new Slot(i + 1);
            int sum = 0;
            for (int i = 0; i < n; i++) sum += s[i].k;
            if (s[n] != nilptr) return -1;      // the last one is never set
            return sum * 10 + s.length;
        }
    };
    return t.run();
}
class Host {
    public int base;
    public Host(int b) { base = b; }
    public class Cell { public int v; public Cell(int x) { v = x + base; } };
    public int local(int n) {
        class Box { public int w; public Box(int x) { w = x * base; } };
        ;
        Box[] b = new Box[n];
        for (int i = 0; i < n; i++) b[i] = new Box(i);
        return b[n - 1].w + b.length * 1000;
    }
    public int grid() {
        Cell[][] g = new Cell[2][3];
        g[1][2] = new Cell(5);
        int unset = 0;
        for (int i = 0; i < 2; i++) for (int j = 0; j < 3; j++) if (g[i][j] == nilptr) unset++;
        return g[1][2].v * 10 + unset + g[1].length * 100;
    }
    public int casts() {
        Object one = new Cell(1);
        Cell c = (Cell)one;
        Object many = new Cell[2];
        Cell[] cs = (Cell[])many;
        cs[0] = c;
        return cs[0].v * 10 + cs.length;
    }
};
int partsOf() {
    Task t = new Task() {
        class Part { public int v = 40; };
        public int run() override {
            Part[] p = new Part[2];
            p[1] = new Part();
            p[1].v += 2;
            return p[1].v;
        }
    };
    return t.run();
}
int main(String[] args) {
    int r = 0;
    // slots(3): 1+3, 4+3, 9+3 = 23; four places
    r = digit(r, slots(3) == 234);
    r = digit(r, slots(1) == 22);                 // 1 + 1 = 2; two places
    Host h = new Host(7);
    r = digit(r, h.local(3) == 3014);             // 2 * 7 = 14, three places
    r = digit(r, new Host(2).local(1) == 1000);   // 0 * 2 = 0, one place
    r = digit(r, h.grid() == 425);                // 5 + 7 = 12: 120, 5 unset, rows of 3
    r = digit(r, h.casts() == 82);                // 1 + 7 = 8, two places
    r = digit(r, partsOf() == 42);
    return r;
}
