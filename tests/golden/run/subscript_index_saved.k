// expect-result: 11111111
// An element read whose index is computed into a register while the array
// itself still needs code of its own (a field load, a call, an element of
// another array, a method of an object that is itself loaded): the index
// must survive that code and reach the element load intact.
// Each check adds a digit: 1 when it holds, 2 when not.
class Holder {
    public int[] arr;
    public Holder inner;
    public Holder(int base) {
        arr = new int[] {base, base + 1, base + 2, base + 3};
    }
    public int[] get() { return arr; }
};
int calls = 0;
int[] make(int base) {
    calls = calls + 1;
    return new int[] {base, base * 2, base * 3, base * 4};
}
int pick(int k) { return k; }
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Holder h = new Holder(10);                   // arr {10, 11, 12, 13}
    h.inner = new Holder(20);                    // arr {20, 21, 22, 23}
    int i = 1;
    r = digit(r, h.arr[i + 1] == 12 && h.arr[i * 3] == 13);
    r = digit(r, h.inner.arr[i + 2] == 23 && h.inner.arr[pick(i) - 1] == 20);
    r = digit(r, make(5)[i * 2 + 1] == 20 && make(7)[pick(2)] == 21 && calls == 2);   // 5 * 4, 7 * 3
    int[][] m = new int[][] {new int[] {1, 2, 3}, new int[] {4, 5, 6}};
    r = digit(r, m[i][i + 1] == 6 && m[i - 1][pick(2)] == 3 && m[pick(1)][i - 1] == 4);
    r = digit(r, h.get()[pick(3)] == 13 && h.inner.get()[i + i] == 22);
    // the index of one element read is another element read
    int[] ix = new int[] {3, 0, 2};
    r = digit(r, h.arr[ix[0]] == 13 && m[ix[1] + 1][ix[2]] == 6);
    // in a sum, each element read keeps its own index
    int sum = h.arr[i + 1] + make(1)[i + 2] + m[i][i * 2];                           // 12 + 4 + 6
    r = digit(r, sum == 22 && calls == 3);
    // stored to and read back through the same shapes
    h.arr[i + 2] = 99;
    m[i][i + 1] = 77;
    r = digit(r, h.get()[pick(3)] == 99 && m[pick(1)][i * 2] == 77 && h.arr[i + 2] + m[i][i + 1] == 176);
    return r;
}
