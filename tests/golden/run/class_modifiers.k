// expect-result: 111111
// Modifiers at run time: a static nested class made without an enclosing
// object, a final class and a final method (called directly, also through a
// derived object), protected members used by a derived class, private
// members reached only from inside, a static method of a class calling its
// private static helper. Each check adds a digit: 1 when it holds, 2 when
// not.
class Outer {
    public int base = 100;
    public static class Part {
        public int v;
        public Part(int a) { v = a * 3; }
    };
    public Part make(int a) { return new Part(a + base); }
};
class Account {
    protected int balance;
    private int secret = 7;
    public Account(int start) { balance = start; }
    public final int total() { return balance + secret; }
    private int doubled() { return secret * 2; }
    public int peek() { return doubled() + 1; }
    private static int square(int v) { return v * v; }
    public static int area(int side) { return square(side) + 1; }
};
final class Savings : Account {
    public Savings() { super(50); }
    public void addInterest(int percent) { balance += balance * percent / 100; }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Outer.Part alone = new Outer.Part(4);
    r = digit(r, alone.v == 12);
    Outer o = new Outer();
    o.base = 10;
    Outer.Part made = o.make(1);                     // (1 + 10) * 3
    r = digit(r, made.v == 33);
    Account a = new Account(20);
    r = digit(r, a.total() == 27 && a.peek() == 15);
    Savings s = new Savings();
    s.addInterest(10);                               // 50 + 5
    Account asAccount = s;
    r = digit(r, s.total() == 62 && asAccount.total() == 62);
    r = digit(r, Account.area(6) == 37);
    s.addInterest(100);                              // 55 * 2
    r = digit(r, asAccount.total() == 117);
    return r;
}
