#include "platform/system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool pathExists(const char* path) {
    struct stat info;
    return path != nullptr && ::stat(path, &info) == 0;
}

bool directoryExists(const char* path) {
    struct stat info;
    return path != nullptr && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string modulePath() {
    // readlink does not say when it truncated, so grow until the answer fits.
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

const char* osName() { return "Linux"; }

LocalTime localTime() {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm fields;
    ::localtime_r(&now.tv_sec, &fields);
    LocalTime result;
    result.year = static_cast<uint16_t>(fields.tm_year + 1900);
    result.month = static_cast<uint16_t>(fields.tm_mon + 1);
    result.dayOfWeek = static_cast<uint16_t>(fields.tm_wday);
    result.day = static_cast<uint16_t>(fields.tm_mday);
    result.hour = static_cast<uint16_t>(fields.tm_hour);
    result.minute = static_cast<uint16_t>(fields.tm_min);
    result.second = static_cast<uint16_t>(fields.tm_sec);
    result.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return result;
}

BuildTime fixedBuildTime(uint64_t* seconds) {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (text == nullptr) return BuildTime::Clock;
    if (*text == 0) return BuildTime::Malformed;
    uint64_t value = 0;
    for (const char* digit = text; *digit != 0; ++digit) {
        if (*digit < '0' || *digit > '9') return BuildTime::Malformed;
        value = value * 10 + static_cast<uint64_t>(*digit - '0');
        if (value > kLatestBuildTime) return BuildTime::Malformed;
    }
    *seconds = value;
    return BuildTime::Fixed;
}

namespace {

// How far into the C heap a small program's blocks lie, sparsely written
// (hello world: four and a half MiB, some 140 pages of them written).
constexpr size_t kSmallHeapBytes = size_t{12} << 20;
constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;

#if defined(MADV_POPULATE_WRITE) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Where malloc would put a block of 64 KiB now: a gap between large blocks,
// or the top (smaller blocks come from lists of their own); 0 when that is
// not in the heap.
constexpr size_t kProbeBytes = size_t{64} << 10;
uintptr_t nextLargeBlock() {
    void* probe = std::malloc(kProbeBytes);
    if (probe == nullptr) return 0;
    const auto at = reinterpret_cast<uintptr_t>(probe);
    std::free(probe);
    return at < reinterpret_cast<uintptr_t>(sbrk(0)) ? at : 0;
}

// Makes `bytes` of the C heap in one call from where malloc would put a
// block of 64 KiB now.
void populateHeapAhead(size_t bytes) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t at = nextLargeBlock();
    if (at == 0) return;
    const uintptr_t first = at & ~(page - 1);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t last = bytes < end - first ? first + bytes : end;
    // Refused (an older kernel), the pages fault in one by one as before.
    madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}
#endif

}  // namespace

size_t fitToAddressLimits(size_t wanted) {
    size_t fitted = wanted;
    const int resources[] = {RLIMIT_AS, RLIMIT_DATA};
    for (int resource : resources) {
        struct rlimit limit;
        if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
        const size_t share = static_cast<size_t>(limit.rlim_cur / 4);
        if (share < fitted) fitted = share;
    }
    return fitted;
}

void mapHeapAhead(size_t bytes) {
#if defined(MADV_POPULATE_WRITE) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    populateHeapAhead(bytes);
#else
    (void)bytes;
#endif
}

// The C heap's blocks from now on start at a huge page's boundary, and that
// first huge page is made at once: on a virtual machine each fresh small page
// costs its first write a trip to the host, a huge page one for two
// megabytes, and a small program's catalogue, parse and writer take less than
// that of the C heap and of counted objects together. Up to the boundary, a
// block is taken that nothing writes nor frees: address space only. Beyond
// the first huge page a small program's part keeps small pages (its blocks lie
// sparsely written there), and beyond that again huge pages. The heap grows in
// steps large enough that a compile seldom passes the first (see main).
void* mapStartupHeap(size_t lent) {
#if defined(MADV_POPULATE_WRITE) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    const uintptr_t at = nextLargeBlock();
    if (at == 0) return nullptr;
    // A block's size lies in the word before it, and the heap's top begins
    // a word before that: a block of `boundary - at + word` ends at the
    // boundary, and so does the top's start after it. Malloc takes it from
    // the top, which is larger (see main) than any it is asked for here. The
    // boundary lies past the top's start the probe wrote behind its block.
    const uintptr_t word = sizeof(size_t);
    const uintptr_t boundary = (at + kProbeBytes + 2 * word + kHugePageBytes) & ~(kHugePageBytes - 1);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (lent > kHugePageBytes / 2 || boundary + kHugePageBytes > end) return nullptr;
    // Advised before anything is written there: the top's first write
    // brings the huge page whole (a small page there would keep it out).
    madvise(reinterpret_cast<void*>(boundary), kHugePageBytes, MADV_HUGEPAGE);
    if (std::malloc(boundary - at + word) == nullptr) return nullptr;
    // Where the heap was not as thought, the pages are left to fault in.
    if (nextLargeBlock() != boundary + 2 * word) return nullptr;
    // Refused (an older kernel, no huge page), the pages fault in one by one.
    madvise(reinterpret_cast<void*>(boundary), kHugePageBytes, MADV_POPULATE_WRITE);
    const uintptr_t huge = (boundary + kHugePageBytes + kSmallHeapBytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (huge < end) madvise(reinterpret_cast<void*>(huge), end - huge, MADV_HUGEPAGE);
    // Taken from the top as the probe was, so at the huge page's start.
    void* block = lent != 0 ? std::malloc(lent) : nullptr;
    if (block != nullptr && reinterpret_cast<uintptr_t>(block) != boundary + 2 * word) {
        std::free(block);
        return nullptr;
    }
    return block;
#else
    (void)lent;
    return nullptr;
#endif
}

}  // namespace platform
