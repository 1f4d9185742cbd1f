#include "foundation/crc32.h"

#include <libdeflate.h>
#include <zlib.h>

namespace qestl {

// libdeflate's CRC-32 folds with carry-less multiplication where the
// processor has it: zlib's table loop was a tenth of a small compile's
// instructions. zlib still combines two sums (libdeflate has no combine).
uint32_t crc32Update(const void* data, size_t length, uint32_t state) { return libdeflate_crc32(state, data, length); }

uint32_t crc32Combine(uint32_t first, uint32_t second, uint64_t secondLength) {
    return static_cast<uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

}  // namespace qestl
