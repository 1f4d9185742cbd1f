// The overloads of a method are one candidate for its name, nearer than a
// global of that name: the name denotes the method however many overloads
// it has, and a method is no int to return.
int f = 3;
class C {
    public int f(int a) { return a; }
    public int f(String s) { return 1; } // expect warning 204: 未使用的参数:s
    public int g() { return f; } // expect error: 返回值类型不正确
};
int main(String[] args) { C c = new C(); return c.g() + c.f(2) + c.f("ab"); } // expect warning 204: 未使用的参数:args
