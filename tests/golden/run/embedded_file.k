// expect-result: 2047
// A file the program embeds with __kPackageResource is a byte[] of the
// file's bytes; a relative name is found beside the source when neither the
// current folder nor the compiler's holds it. embedded_bytes.bin holds the
// six bytes 4B 39 00 80 FF 0A: 'K' (75), '9' (57), a zero, 128, 255 and a
// newline (10). The zero does not end the data and bytes above 127 read
// unsigned; the bytes are read by index, by a loop over the elements and
// through a method, and copied into an array of the program's own; an index
// past the end throws; a static field holds them too. Each check one bit:
// 2^11 - 1 = 2047.
class Kept {
    public static byte[] data = __kPackageResource("embedded_bytes.bin");
};
int checksum(byte[] data) {
    // Order matters: s = s * 3 + byte over 75, 57, 0, 128, 255, 10 gives
    // 75, 282, 846, 2666, 8253, 24769.
    int s = 0;
    for (int i = 0; i < data.length; i++) s = s * 3 + data[i];
    return s;
}
int main(String[] args) {
    int ok = 0;
    byte[] b = __kPackageResource("embedded_bytes.bin");
    if (b.length == 6) ok |= 1;
    if (b[0] == 75 && b[1] == '9') ok |= 2;
    if (b[2] == 0 && b[5] == 10) ok |= 4;
    if (b[3] == 128 && b[4] == 255) ok |= 8;
    int sum = 0;
    for (byte x : b) sum += x;                // 75 + 57 + 0 + 128 + 255 + 10 = 525
    if (sum == 525) ok |= 16;
    if (checksum(b) == 24769) ok |= 32;
    // Named again: the same bytes; __nilptr_safe emits nothing.
    byte[] again = __kPackageResource("embedded_bytes.bin");
    __nilptr_safe(again);
    if (again.length == 6 && again[3] + again[4] == 383) ok |= 64;
    int high = 0;
    for (int i = 0; i < b.length; i++) if (b[i] > 127) high++;   // 128 and 255
    if (high == 2) ok |= 128;
    try {
        int past = b[6];
        ok = -past;
    } catch (IndexOutOfBoundsException e) {
        ok |= 256;
    }
    byte[] turned = new byte[b.length];
    for (int i = 0; i < b.length; i++) turned[i] = b[b.length - 1 - i];
    if (turned[0] == 10 && turned[1] == 255 && turned[5] == 75) ok |= 512;
    if (Kept.data.length == 6 && Kept.data[4] == 255) ok |= 1024;
    return ok;
}
