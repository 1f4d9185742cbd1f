// expect-result: 11111111
// Elements of enum arrays passed straight as arguments: to an enum
// parameter of a function and of a method, through a field's array, one
// returned by a method and passed on, to an int parameter, as both
// arguments of one call, and an element compared and switched on where it
// stands. Each check adds a digit: 1 when it holds, 2 when not.
enum Event { START, PAUSE, STOP = 7 };
int code(Event e) {
    if (e == Event.START) return 1;
    if (e == Event.PAUSE) return 2;
    return 3;
}
int plain(int v) { return v * 10; }
int pair(Event a, Event b) { return code(a) * 10 + code(b); }
class Machine {
    public Event[] log = {Event.STOP, Event.START};
    public int weight(Event e) { return code(e) + 100; }
    public Event last() { return log[1]; }
};
int digit(int r, bool held) {
    if (held) return r * 10 + 1;
    return r * 10 + 2;
}
int main(String[] args) {
    int r = 0;
    Event[] events = {Event.START, Event.PAUSE, Event.STOP};
    r = digit(r, code(events[0]) + args.length == 1);
    r = digit(r, code(events[1]) * 10 + code(events[2]) == 23);
    Machine m = new Machine();
    r = digit(r, m.weight(events[2]) == 103 && m.weight(m.log[1]) == 101);
    r = digit(r, code(m.log[0]) == 3);
    r = digit(r, code(m.last()) == 1);
    r = digit(r, plain(events[2]) == 70 && plain(events[1]) == 10);   // STOP is 7, PAUSE 1
    r = digit(r, pair(events[2], events[1]) == 32);
    int s = 0;
    for (int i = 0; i < events.length; i++) {
        if (events[i] == Event.PAUSE) s += 5;
        switch (events[i]) {
        case Event.STOP: s += 100; break;
        default: s += 1;
        }
    }
    r = digit(r, s == 107);   // 1 + (5 + 1) + 100
    return r;
}
