// expect-result: 1111
// A loop whose condition calls a method asks it again before every pass
// (the compiler only suggests keeping the value in a variable): a limit
// that never changes is asked once per pass and once more to end the loop,
// a size the body shrinks ends the loop early. One digit per check:
//   for (i < limit()): 3 passes, 4 calls                          -> 1
//   left 6, each pass takes one: i=0 6, i=1 5, i=2 4, i=3 3 stops:
//     3 passes, 3 left                                            -> 1
//   the same with the call on the left of the comparison           -> 1
//   do/while asking a method after each pass: 5 -> 4 -> 3 -> 2,
//     the body runs while what remains exceeds 2: 3 passes         -> 1
int calls = 0;
int limit() {
    calls++;
    return 3;
}
class Queue {
    public int left;
    public Queue(int n) { left = n; }
    public void take() { left = left - 1; }
    public int size() { return left; }
};
int digit(int r, bool held) { return held ? r * 10 + 1 : r * 10 + 2; }
int main(String[] args) {
    int r = 0;
    int passes = 0;
    for (int i = 0; i < limit(); i++) passes++;
    r = digit(r, passes == 3 && calls == 4);
    Queue q = new Queue(6);
    int n = 0;
    for (int i = 0; i < q.size(); i++) {
        q.take();
        n++;
    }
    r = digit(r, n == 3 && q.left == 3);
    Queue p = new Queue(6);
    int m = 0;
    for (int i = 0; p.size() > i; i++) {
        p.take();
        m++;
    }
    r = digit(r, m == 3 && p.left == 3);
    Queue d = new Queue(5);
    int runs = 0;
    do {
        d.take();
        runs++;
    } while (d.size() > 2);
    r = digit(r, runs == 3 && d.left == 2);
    return r;
}
