// expect-result: 255
// compile-with: version_constants.version
// The version constants take their texts from the .version file given with
// the source, its keys matched without regard to case, the first match
// winning: FileVersion "2.10.010.7.9" (a later "fileversion" is not seen)
// and ProductVersion "3.1". A version's long holds its first four numbers
// in 16 bits each, the first highest, a number written with a leading 0
// read in octal: 2, 10, 8 (octal 010), 7, and the fifth dropped:
// 2 * 2^48 + 10 * 2^32 + 8 * 2^16 + 7
//   = 562949953421312 + 42949672960 + 524288 + 7 = 562992903618567.
// ProductVersion: 3 * 2^16 + 1 = 196609.
// A class annotated @Version("$FileVersion") takes the file's version as its
// own, which a @Require of it can test (2.10.010.7.9 meets >=2.9), and a
// @Require of a package finds it: the annotated code runs as without them.
// Each check one bit: 2^8 - 1 = 255.
@Version(value = "$FileVersion")
class Stamp {
    public int mark() { return 64; }
};
package tools {
    public class Twice {
        public static int of(int v) { return 2 * v; }
    };
};
@Require(ClassName = "Stamp", version = ">=2.9")
@Require(PackageName = "tools")
int main(String[] args) {
    int ok = 0;
    if (__appver__.equals("2.10.010.7.9")) ok |= 1;
    long v = __appver_long__;
    if ((v >> 48) == 2 && ((v >> 32) & 0xFFFF) == 10) ok |= 2;
    if (((v >> 16) & 0xFFFF) == 8 && (v & 0xFFFF) == 7) ok |= 4;
    if (v == 562992903618567L) ok |= 8;
    if (__productver__.equals("3.1")) ok |= 16;
    if (__productver_long__ == 196609) ok |= 32;
    Stamp stamp = new Stamp();
    ok |= stamp.mark();
    ok |= tools.Twice.of(64);
    return ok;
}
