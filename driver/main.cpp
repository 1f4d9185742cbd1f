// Process entry: turns the UTF-8 argument bytes into UTF-16 without loss and
// runs the compiler on a large stack, since the later stages
// recurse as deep as the programs they compile are nested.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "driver/console.h"
#include "driver/entry.h"
#include "foundation/object_heap.h"
#include "foundation/qestring.h"
#include "platform/stack_thread.h"
#include "platform/system.h"
#include "platform/standard_output.h"

#ifdef KORVO_DUMP_COUNTERS
// gcov's own dump runs at exit, which _exit skips: a build that counts (the
// coverage build, the release build's training compiler) dumps them here.
extern "C" void __gcov_dump(void);
#endif

namespace {

// Address space, not memory: a step's pages are made as they are written.
// One step holds all a large compile takes of the C heap (1M varied lines:
// some 64 MiB, and the 55 MB source that malloc would otherwise have mapped
// apart), all under the huge-page advice given to the first
// (platform/system.cpp).
constexpr size_t kHeapGrowthBytes = size_t{512} << 20;

// The compilation's objects are left to the OS: exit without destructors.
[[noreturn]] void endProcess(int status) {
    if (!finishStdout()) status = 1;
#ifdef KORVO_DUMP_COUNTERS
    __gcov_dump();
#endif
    _exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    // The compilation allocates from one thread at a time: one arena, grown
    // in large steps. A thread's own arena would grow by one page-protection
    // call per 128 KiB, thousands of calls for a large program's tree.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, static_cast<int>(platform::fitToAddressLimits(kHeapGrowthBytes)));
    // Before the first object: a small compile's objects and C heap then
    // share one huge page, where each took one of its own. Standard
    // output's buffer, made next, lies there too.
    if (void* lent = platform::mapStartupHeap(qestl::kStartupObjectBytes))
        if (!qestl::startObjectHeapIn(lent, qestl::kStartupObjectBytes)) std::free(lent);
    platform::watchStandardOutput();
    qestl::WStringVector arguments;
    qestl::qevector<const char16_t*> pointers;
    for (int i = 0; i < argc; ++i) arguments.pushBack(qestl::widen(argv[i]));
    for (const qestl::qestringW& argument : arguments) pointers.pushBack(argument.c_str());
    pointers.pushBack(nullptr);

    // The process ends on the compile's stack: unmapping that stack on the
    // way back is a page-table walk and a TLB flush of its own, which the
    // exit does for every mapping at once.
    auto run = [&] { endProcess(runCompiler(argc, pointers.data())); };
    platform::runOnLargeStack(platform::kCompileStackBytes, run);
    endProcess(1);  // not reached: the work ends the process
}
