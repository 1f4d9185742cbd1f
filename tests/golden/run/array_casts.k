// expect-result: 127
// Array casts (an array taken back from an Object, a cast to the wrong
// element type or dimension raising ClassCastException) and nested brace
// initialisers whose rows are arrays. Each check one bit: 2^7 - 1 = 127.
class Animal {
    public int legs;
    public Animal(int n) { legs = n; }
};
class Bird : Animal {
    public Bird() { super(2); }
};
int main(String[] args) {
    int ok = 0;
    int[][] p = {{1, 2}, {3, 4}};
    if (p.length == 2 && p[1].length == 2 && p[0][1] * 10 + p[1][0] == 23) ok |= 1;
    long[][] wide = {{5000000000L}, {1, 2, 3}};
    if (wide[0][0] == 5000000000L && wide[1].length == 3 && wide[1][2] == 3) ok |= 2;
    Object o = p;
    int[][] back = (int[][])o;
    if (back[1][1] == 4) ok |= 4;
    Object birds = new Bird[] {new Bird(), new Bird()};
    Animal[] animals = (Animal[])birds;         // Bird[] is an Animal[]
    if (animals.length == 2 && animals[1].legs == 2) ok |= 8;
    try {
        long[] no = (long[])(Object)new int[3];
    } catch (ClassCastException e) {
        ok |= 16;
    }
    try {
        int[] flat = (int[])o;                  // two dimensions, not one
    } catch (ClassCastException e) {
        ok |= 32;
    }
    String[][] names = {{"a", "b"}, {"c"}};
    if (names[0][1] + names[1][0] == "bc") ok |= 64;
    return ok;
}
