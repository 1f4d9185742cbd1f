// expect-result: 1111
// Bases written below the classes deriving from them, named by a plain
// name, a dotted path into a package and a template instance: each derived
// class gets every member of its base. Each check adds a digit: 1 when it
// holds, 2 when not.
class D : C { public int d() { return 4; } };
class C : B { public int c() { return 3; } };
class B : A { public int b() { return 2; } };
class A { public int a() { return 1; } };
class Q : geo.P { public int q() { return 20; } };
package geo { public class P { public int p() { return 10; } }; };
class W : Box<int> { public int twice() { return held * 2; } };
class Box<T> { public T held; };
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    D d = new D();
    r = digit(r, d.a() * 1000 + d.b() * 100 + d.c() * 10 + d.d() == 1234);
    A up = d;
    r = digit(r, up.a() == 1);
    Q q = new Q();
    r = digit(r, q.p() + q.q() == 30);
    W w = new W();
    w.held = 7;
    r = digit(r, w.twice() == 14);
    return r;
}
