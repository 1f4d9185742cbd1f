// expect-result: 131071
// What objects answer about their classes: instanceOf (the object is of the
// class or of one deriving from it), extendsOf (the object's class derives
// from the class), isArrayObject, fromHash (the object whose hash it is),
// and the Class value's getSuperClass (its direct base) and newInstance (a
// new object, its initialisers and then its parameterless constructor run).
// Class values come from getClass(), also of a class named directly (its
// own Class value). Each check one bit: 2^17 - 1 = 131071.
class Shape : Object {
    public int sides = 2;
    public Shape() { sides = sides + 1; }   // runs after the initialiser: 3
};
class Square : Shape {
    public int side;
    public Square(int s) { side = s; }      // Shape() runs first
};
class Dot : Object {
    public int x = 7;                       // no constructor at all
};
class Other : Object {
    public int n;
};
int main(String[] args) {
    int ok = 0;
    Square a = new Square(5);
    Shape t = new Shape();
    Other u = new Other();
    Object plain = new Object();
    Class shapeClass = t.getClass();
    Class squareClass = a.getClass();
    Class objectClass = plain.getClass();
    // instanceOf: Square is a Shape and an Object; a Shape is no Square.
    if (a.instanceOf(shapeClass)) ok |= 1;
    if (a.instanceOf(squareClass)) ok |= 2;
    if (!t.instanceOf(squareClass)) ok |= 4;
    if (a.instanceOf(objectClass) && u.instanceOf(objectClass)) ok |= 8;
    if (!u.instanceOf(shapeClass)) ok |= 16;
    // extendsOf: Square derives from Shape; Shape and Other not from Square/Shape.
    if (a.extendsOf(shapeClass)) ok |= 32;
    if (!t.extendsOf(squareClass) && !u.extendsOf(shapeClass)) ok |= 64;
    // A class named directly: its Class value, and whether it extends another.
    if (Square.getClass() == squareClass && Shape.getClass() != squareClass) ok |= 32768;
    if (Square.extendsOf(shapeClass) && !Shape.extendsOf(squareClass)) ok |= 65536;
    // isArrayObject: an array of ints and of objects are, an object is not.
    int[] numbers = new int[2];
    Shape[] shapes = new Shape[1];
    if (numbers.isArrayObject() && shapes.isArrayObject()) ok |= 128;
    if (!a.isArrayObject()) ok |= 256;
    // fromHash gives back the object whose hash it was given.
    long ha = a.hash();
    long ht = t.hash();
    if (Square.fromHash(ha) == a) ok |= 512;
    Shape back = Shape.fromHash(ht);
    if (back == t && back != a) ok |= 1024;
    // getSuperClass: Square's base is Shape, Shape's is Object.
    if (squareClass.getSuperClass() == shapeClass) ok |= 2048;
    if (shapeClass.getSuperClass() == objectClass
        && squareClass.getSuperClass().getSuperClass() == objectClass) ok |= 4096;
    // newInstance: a new Shape whose initialiser (2) and constructor (+1) ran: 3.
    Shape made = (Shape)shapeClass.newInstance();
    if (made.sides == 3 && made != t && made.getClass() == shapeClass) ok |= 8192;
    // A class without a constructor: its initialiser alone runs: x = 7.
    Dot d = new Dot();
    Dot other = (Dot)d.getClass().newInstance();
    if (other.x == 7 && other != d) ok |= 16384;
    return ok;
}
