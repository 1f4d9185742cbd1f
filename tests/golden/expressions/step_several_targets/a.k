// Stepping a name that is a parameter and a field steps the field (a
// store's target ranks a field before a parameter) and, as `+= 1` does,
// warns: both under 左值, the step (an int) under 右值. What the steps
// compute is run by run/steps_beside_parameters.k; only the words are here.
class C {
    public int n = 4;
    public void up(int n) { ++n; }
    public void down(int n) { n--; }
};
int main(String[] args) { return 0; }
