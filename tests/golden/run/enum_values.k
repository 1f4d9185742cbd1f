// expect-result: 1111111
// Enums whose items are given their values: items named with and without
// their enum, enum locals, fields, parameters, results and array elements,
// compared, switched on, cast to int and used in arithmetic. Each check adds
// a digit: 1 when it holds, 2 when not.
enum Level { LOW = 1, MID = 5, HIGH = 10 };
class Task {
    public Level level;
    public Task(Level l) { level = l; }
    public Level raised() {
        if (level == Level.LOW) return Level.MID;
        return Level.HIGH;
    }
};
int weight(Level l) {
    switch (l) {
    case Level.LOW: return 100;
    case Level.MID: return 200;
    }
    return 300;
}
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Level a = Level.MID;
    Level b = HIGH;                                  // the declared type names the item
    r = digit(r, a == Level.MID && b != a);
    r = digit(r, weight(a) == 200 && weight(b) == 300 && weight(Level.LOW) == 100);
    int v = Level.HIGH * 2 + a;                      // 20 + 5
    r = digit(r, v == 25 && (int)b == 10);
    Task t = new Task(Level.LOW);
    Level up = t.raised();
    t.level = up;
    r = digit(r, up == Level.MID && t.raised() == Level.HIGH);
    Level[] all = {Level.HIGH, Level.LOW, Level.MID};
    int sum = 0;
    for (int i = 0; i < all.length; i++) sum = sum * 100 + (int)all[i];   // 10, 1001, 100105
    r = digit(r, sum == 100105);
    Level pick = sum > 0 ? Level.LOW : Level.HIGH;
    r = digit(r, pick == Level.LOW);
    int level = 0;
    switch (t.level) {
    case Level.MID: level = 5; break;
    default: level = -1;
    }
    r = digit(r, level == 5);
    return r;
}
