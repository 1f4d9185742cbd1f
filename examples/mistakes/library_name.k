// A class of the program named like a class of the runtime library
// (`Library`): the type of `lib` names both, and the compile cannot tell
// which is meant. Naming it `Branch` mends it.
class Library {
    int shelves;
    public Library(String name) { shelves = name.length(); }
    public int count() { return shelves; }
};

int main(String[] args) {
    Library lib = new Library("central");
    return lib.count();
}
