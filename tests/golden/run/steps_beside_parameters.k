// expect-result: 811760
// A parameter named like a field: a step of the bare name, prefix or
// postfix, "++" or "--", steps the field (a store's target ranks a field
// before a parameter, as for `total += 1`) and its value is the field's
// (the old one after a postfix step); a read of the bare name reads the
// parameter, which no step changed.
//   total starts 5. post(10): 5 -> 6, old 5: 5 * 100 + 10 = 510.
//   pre(20): 6 -> 7, now 7: 700 + 20 = 720. down(30): 7 -> 6 -> 5, now 5:
//   500 + 30 = 530. loop(1): three steps 5 -> 8, returns 1.
//   510 + 720 + 530 + 1 * 10000 + 8 * 100000 = 811760.
class Counter {
    public int total = 5;
    public int post(int total) { int old = total++; return old * 100 + total; }
    public int pre(int total) { int now = ++total; return now * 100 + total; }
    public int down(int total) { total--; int now = --total; return now * 100 + total; }
    public int loop(int total) {
        for (int i = 0; i < 3; i++) total++;
        return total;
    }
};
int main(String[] args) {
    Counter c = new Counter();
    int a = c.post(10);
    int b = c.pre(20);
    int d = c.down(30);
    int e = c.loop(1);
    return a + b + d + e * 10000 + c.total * 100000;
}
