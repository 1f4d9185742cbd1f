// expect-result: 1111
// main as a static method of a class: the class's static fields are set
// before main runs, its other static members are reached by their own
// names, and main may make objects of its own class. Each check adds a
// digit: 1 when it holds, 2 when not.
class App {
    static int base = 40;
    static long big = 3000000000L;
    public int own;
    public App(int v) { own = v + base; }
    static int helper(int v) { return v + base; }
    static int digit(int r, bool held) {
        if (held) return r * 10 + 1;
        return r * 10 + 2;
    }
    static int main(String[] args) {
        int r = 0;
        r = digit(r, base == 40 && big / 1000 == 3000000);
        r = digit(r, helper(args.length + 2) == 42);    // main's args is empty
        App a = new App(5);
        base = 1;
        App b = new App(5);
        r = digit(r, a.own == 45 && b.own == 6);
        r = digit(r, App.helper(0) == 1);
        return r;
    }
};
