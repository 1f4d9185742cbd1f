// expect-result: 4242
// Nested classes of template classes: each instance has its own, which name
// the template's type parameter (bound to the instance's argument), their
// sibling nested classes and the template's members, and the template's
// own methods use the private ones. A derived template reaches the public
// nested classes of its base instance.
int check(int got, int want, int id) {
    if (got == want) return 0;
    return id;
}
class Pair {
    public int a;
    public int b;
    public Pair(int x, int y) { a = x; b = y; }
};
class Stack<T> {
    class Node {
        public T value;
        public Node next;
        public Node(T v, Node n) { value = v; next = n; }
    };
    public class Walker {
        Node at;
        public Walker() { at = top; }
        public bool more() { return at != nilptr; }
        public T next() { T v = at.value; at = at.next; return v; }
        public int left() { return count; }
    };
    Node top;
    int count;
    public void push(T v) { top = new Node(v, top); count++; }
    public T pop() { T v = top.value; top = top.next; count--; return v; }
    public T peek() { return top.value; }
    public int size() { return count; }
    public Walker walk() { return new Walker(); }
};
class Queue<T> {
    static class Cell {
        public T item;
        public Cell after;
    };
    public class Reader {
        Cell at;
        public Reader() { at = head; }
        public bool more() { return at != nilptr; }
        public T next() { T v = at.item; at = at.after; return v; }
    };
    Cell head;
    Cell tail;
    public void put(T v) {
        Cell c = new Cell();
        c.item = v;
        if (tail == nilptr) head = c;
        else tail.after = c;
        tail = c;
    }
    public T take() { Cell c = head; head = c.after; if (head == nilptr) tail = nilptr; return c.item; }
    public bool empty() { return head == nilptr; }
    public Reader reader() { return new Reader(); }
};
class Tally<T> : Stack<T> {
    public int pushes;
    public void twice(T v) { push(v); push(v); pushes += 2; }
    public int walked() { Walker w = walk(); int n = 0; while (w.more()) { w.next(); n++; } return n; }
};
int main(String[] args) {
    int bad = 0;
    // push 3, 5, 7: the top is 7; pop gives 7, then the walk meets 5, 3.
    Stack<int> s = new Stack<int>();
    s.push(3);
    s.push(5);
    s.push(7);
    bad += check(s.size(), 3, 1);
    bad += check(s.pop(), 7, 2);
    bad += check(s.peek(), 5, 3);
    Stack<int>.Walker w = s.walk();
    bad += check(w.left(), 2, 4);
    int digits = 0;
    while (w.more()) digits = digits * 10 + w.next();
    bad += check(digits, 53, 5);
    // A second instance with a class argument: its Node holds Pairs.
    Stack<Pair> ps = new Stack<Pair>();
    ps.push(new Pair(1, 2));
    ps.push(new Pair(30, 40));
    Pair p = ps.pop();
    bad += check(p.a * 100 + p.b, 3040, 6);
    bad += check(ps.peek().b, 2, 7);
    // put 4, 6, 9: first in, first out; the reader then sees 6, 9.
    Queue<int> q = new Queue<int>();
    q.put(4);
    q.put(6);
    q.put(9);
    bad += check(q.take(), 4, 8);
    Queue<int>.Reader r = q.reader();
    int seen = 0;
    while (r.more()) seen = seen * 10 + r.next();
    bad += check(seen, 69, 9);
    bad += check(q.take() + q.take(), 15, 10);
    bad += check(q.empty() ? 1 : 0, 1, 11);
    // twice(8) twice(2): four pushes; the walk counts 4, the top is 2.
    Tally<int> t = new Tally<int>();
    t.twice(8);
    t.twice(2);
    bad += check(t.walked(), 4, 12);
    bad += check(t.pushes * 10 + t.pop(), 42, 13);
    bad += check(t.size(), 3, 14);
    if (bad != 0) return bad;
    return 4242;
}
