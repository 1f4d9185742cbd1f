// expect-result: 11111111
// Template classes: a constrained parameter used through its class's
// methods, two parameters, an array of the parameter's type, a template
// deriving from an instance of another and overriding its method, one
// static field per instance, an instance as a type argument, instances as
// parameter types. Each check adds a digit: 1 when it holds, 2 when not.
class Shape {
    public int sides;
    public Shape(int n) { sides = n; }
    public int weight() { return sides; }
};
class Square : Shape {
    public Square() { super(4); }
    public int weight() override { return 40; }
};
class Holder<T : Shape> {
    public T item;
    public Holder(T t) { item = t; }
    public int weight() { return item.weight() + item.sides; }
};
class Pair<K, V> {
    public K key;
    public V value;
    public Pair(K k, V v) { key = k; value = v; }
    public V get() { return value; }
};
class Stack<T> {
    public T[] items;
    public int count;
    public Stack(int n) { items = new T[n]; }
    public void push(T v) {
        items[count] = v;
        count++;
    }
    public T pop() {
        count--;
        return items[count];
    }
    public bool empty() { return count == 0; }
};
class Counted<T> : Stack<T> {
    public int pushes;
    public Counted(int n) { super(n); }
    public void push(T v) override {
        pushes++;
        super.push(v);
    }
};
class Cell<T> {
    public static int made = 0;
    public T v;
    public Cell(T a) {
        v = a;
        made++;
    }
};
int drain(Stack<int> s) {
    int t = 0;
    while (!s.empty()) t = t * 10 + s.pop();
    return t;
}
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Holder<Shape> plain = new Holder<Shape>(new Shape(3));
    Holder<Square> square = new Holder<Square>(new Square());
    r = digit(r, plain.weight() == 6 && square.weight() == 44);   // 3 + 3; 40 + 4
    Pair<String, int> p = new Pair<String, int>("ab", 7);
    r = digit(r, p.get() == 7 && p.key.length() == 2);
    Stack<int> s = new Stack<int>(4);
    s.push(3);
    s.push(5);
    s.push(7);
    int top = s.pop();
    r = digit(r, top == 7 && s.count == 2 && drain(s) == 53 && s.empty());   // pops 5 then 3
    Stack<String> words = new Stack<String>(2);
    words.push("a");
    words.push("bcd");
    r = digit(r, words.pop().length() == 3 && words.pop().length() == 1);
    Counted<long> c = new Counted<long>(3);
    c.push(5000000000L);
    c.push(6);
    Stack<long> asBase = c;
    asBase.push(7);                                 // the override counts it too
    r = digit(r, c.pushes == 3 && c.pop() == 7 && c.pop() == 6 && c.pop() == 5000000000L);
    new Cell<int>(1);
    new Cell<int>(2);
    Cell<String> one = new Cell<String>("x");
    r = digit(r, Cell<int>.made == 2 && Cell<String>.made == 1 && one.v.length() == 1);
    Stack<int> inner = new Stack<int>(2);
    inner.push(9);
    inner.push(4);
    Pair<int, Stack<int>> nested = new Pair<int, Stack<int>>(1, inner);
    r = digit(r, nested.get().pop() == 4 && inner.count == 1);   // the same Stack object
    Counted<int> counted = new Counted<int>(2);
    counted.push(8);
    counted.push(6);
    r = digit(r, drain(counted) == 68);             // a Counted<int> is a Stack<int>
    return r;
}
