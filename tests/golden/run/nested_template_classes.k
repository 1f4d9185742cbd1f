// expect-result: 4242
// A template class nested in a class without `static` is, as a plain
// nested class is, a member of each object of that class: an instance made
// in an object's code (its methods, a sibling nested class's, a field's
// type) is bound to that object, and its code reads and writes that
// object's fields and calls its methods. Two accounts, each with entries of
// ints and of Strings, see their own balances. A static nested template
// beside it needs no enclosing object and sees the static members only.
int check(int got, int want, int id) {
    if (got == want) return 0;
    return id;
}
class Account {
    public static int opened = 0;
    public String owner;
    public int balance;
    public int moves = 0;
    Entry<int> kept;
    public Account(String who, int start) { owner = who; balance = start; opened++; }
    public int move(int by) { balance += by; moves++; return balance; }
    class Entry<T> {
        public T note;
        public int amount;
        public Entry(T n, int a) { note = n; amount = a; }
        public int post() { return move(amount); }
        public int seen() { return balance; }
        public void fix(int level) { balance = level; moves = 0; }
        public String who() { return owner; }
        public T what() { return note; }
    };
    static class Log<T> {
        public T last;
        public int count;
        public int add(T v) { last = v; count++; return count * 10 + opened; }
    };
    class Clerk {
        public int file(int amount) { Entry<int> e = new Entry<int>(9, amount); return e.post(); }
    };
    public int postInt(int code, int amount) {
        Entry<int> e = new Entry<int>(code, amount);
        e.post();
        return e.seen() * 10 + e.what();
    }
    public String fixText(String why, int level) {
        Entry<String> e = new Entry<String>(why, 2);
        e.fix(level);
        e.post();
        return e.who() + ":" + e.what();
    }
    public void keep(int amount) { kept = new Entry<int>(0, amount); }
    public int postKept() { return kept.post(); }
    public int viaClerk(int amount) { Clerk c = new Clerk(); return c.file(amount); }
    public int logged() {
        Log<int> n = new Log<int>();
        Log<String> s = new Log<String>();
        n.add(balance);
        int r = n.add(moves);
        s.add(owner);
        if (!s.last.equals(owner)) return 0;
        return r * 100 + n.last * 10 + s.count;
    }
};
int main(String[] args) {
    int bad = 0;
    Account a = new Account("ann", 100);
    Account b = new Account("bob", 500);
    // a: 100 + 5 = 105 (1 move), read back 105: 1050 + the note 7.
    bad += check(a.postInt(7, 5), 1057, 1);
    // b: 500 + 20 = 520 (1 move): 5200 + 3.
    bad += check(b.postInt(3, 20), 5203, 2);
    bad += check(a.balance * 1000 + b.balance, 105520, 3);
    // b fixed to 40 with its moves cleared, then 2 posted: 42, 1 move.
    String t = b.fixText("cash", 40);
    bad += check(t.equals("bob:cash") ? 1 : 0, 1, 4);
    bad += check(b.balance * 10 + b.moves, 421, 5);
    bad += check(a.balance * 10 + a.moves, 1051, 6);
    // Kept entries (a field's type): a's posts 30 twice, b's 8 once.
    a.keep(30);
    b.keep(8);
    bad += check(a.postKept(), 135, 7);
    bad += check(b.postKept(), 50, 8);
    bad += check(a.postKept(), 165, 9);
    // a: 1 + 2 moves; b: 1 after the fix + 1.
    bad += check(a.moves * 10 + b.moves, 32, 10);
    // The clerk's entry belongs to the account around the clerk: b 50 + 100.
    bad += check(b.viaClerk(100), 150, 11);
    bad += check(a.balance, 165, 12);
    // Two accounts opened. a's log: add(165) gives 1*10+2, add(3) gives
    // 2*10+2 = 22 and keeps 3; the String log holds "ann" once: 2200+30+1.
    bad += check(a.logged(), 2231, 13);
    if (bad != 0) return bad;
    return 4242;
}
