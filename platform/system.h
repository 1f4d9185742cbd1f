// Process and host information the driver asks the OS for. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// True when something (file or directory) exists at the path.
bool pathExists(const char* path);

// True when the path names an existing directory.
bool directoryExists(const char* path);

// The full path of the running executable; empty when the host cannot say.
std::string modulePath();

// The current working directory; empty when the host cannot say.
std::string currentDirectory();

// The name of the host operating system as the banner shows it.
const char* osName();

// The local wall-clock time, split into calendar fields.
struct LocalTime {
    uint16_t year;
    uint16_t month;      // 1..12
    uint16_t dayOfWeek;  // 0 = Sunday
    uint16_t day;        // 1..31
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

LocalTime localTime();

// The time a reproducible build stamps its outputs with: SOURCE_DATE_EPOCH,
// whole seconds since 1970 in decimal digits alone, at most
// kLatestBuildTime (its milliseconds fit 64 bits). Unset, the clock's time
// is the one to use; set to anything else, the build must not go on with the
// clock in its place.
enum class BuildTime { Clock, Fixed, Malformed };
inline constexpr uint64_t kLatestBuildTime = UINT64_MAX / 1000;
BuildTime fixedBuildTime(uint64_t* seconds);

// Sets the C heap up before anything is allocated: its next blocks start at a
// huge page's boundary, and that first huge page is made at once. Its first
// `lent` bytes are returned as one block, for the objects the caller carves
// itself: a small compile's C heap and objects then share that one huge page.
// Null where the kernel or the heap could not do it (the pages then fault in
// as before). The program's own code and constants are left to fault in: the
// kernel maps a run of pages at each fault, and the functions a compile runs
// first lie side by side (see CMakeLists.txt).
void* mapStartupHeap(size_t lent);

// Address space and data may both be limited, and what is mapped counts
// against each: the compile's stack and the C heap's growth steps each take
// at most a quarter of the smaller limit, so that the rest keeps the rest.
size_t fitToAddressLimits(size_t wanted);

// Makes in one call the pages of the C heap where the next blocks of a
// phase about to start will lie, `bytes` of them: each page written there
// first faulted in alone (hello world's writer: some thirty of them).
void mapHeapAhead(size_t bytes);

}  // namespace platform
