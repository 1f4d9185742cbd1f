// expect-result: 255
// synchronized blocks left by their end, by return, by break and continue
// in a loop and by a throw: the lock is released on every way out (the
// evaluator refuses a return that still holds a lock), and what the block
// did before leaving stays done. Each check one bit: 2^8 - 1 = 255.
class Account {
    public int balance;
    public Object guard;
    public Account(int b) { balance = b; guard = new Object(); }
    public int take(int n) {
        synchronized (guard) {
            if (n > balance) return -1;         // out by return
            balance -= n;
        }
        return balance;                         // out at its end
    }
    public void fail(int n) throws IllegalArgumentException {
        synchronized (guard) {
            balance += n;
            throw new IllegalArgumentException("no");
        }
    }
};
int firstOver(int[] values, int limit, Account a) {
    int seen = 0;
    for (int i = 0; i < values.length; i++) {
        synchronized (a.guard) {
            if (values[i] < 0) continue;        // out by continue
            if (values[i] > limit) break;       // out by break
            seen += values[i];
        }
    }
    return seen;
}
int main(String[] args) {
    int ok = 0;
    Account a = new Account(10);
    if (a.take(3) == 7) ok |= 1;                // 10 - 3
    if (a.take(20) == -1 && a.balance == 7) ok |= 2;
    try {
        a.fail(5);
    } catch (IllegalArgumentException e) {
        if (a.balance == 12) ok |= 4;           // the block's work before the throw
    }
    int[] v = {4, -1, 6, 50, 8};
    if (firstOver(v, 20, a) == 10) ok |= 8;     // 4 + 6, then 50 breaks
    // Nested blocks on two objects, left by one return from the inner one.
    if (nested(a, new Account(1)) == 13) ok |= 16;
    if (a.take(2) == 10) ok |= 32;              // 12 - 2: every lock was given back
    // Blocks inside a for-each over a List: continue skips 3, break stops at
    // 40, and the loop's own return leaves through the block: 1 + 5 = 6.
    List<int> l = new List<int>();
    l.add(1); l.add(3); l.add(5); l.add(40); l.add(7);
    if (eachLocked(l, a, false) == 6 && eachLocked(l, a, true) == 40) ok |= 64;
    // A throw out of a block inside a for-each, caught outside the loop.
    int caught = 0;
    try {
        int x;
        for (x : l) {
            synchronized (a.guard) {
                if (x == 5) throw new IllegalArgumentException("five");
                caught += x;                    // 1 + 3
            }
        }
    } catch (IllegalArgumentException e) {
        caught = caught * 10 + 5;               // 45
    }
    if (caught == 45 && a.take(0) == 10) ok |= 128;
    return ok;
}
int eachLocked(List<int> l, Account a, bool returnBig) {
    int sum = 0;
    int x;
    for (x : l) {
        synchronized (a.guard) {
            if (x == 3) continue;
            if (x > 20) {
                if (returnBig) return x;
                break;
            }
            sum += x;
        }
    }
    return sum;
}
int nested(Account a, Account b) {
    synchronized (a.guard) {
        synchronized (b.guard) {
            return a.balance + b.balance;       // 12 + 1
        }
    }
}
