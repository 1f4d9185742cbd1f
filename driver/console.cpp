#include "driver/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "diagnostics/diagnostics.h"
#include "platform/standard_output.h"

void printToStdout(const char* text) { std::fputs(text, stdout); }

void printfToStdout(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

bool finishStdout() {
    // The error indicator stays set from the first write that failed; the
    // flush tries what is still buffered.
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return true;
    const int reason = platform::standardOutputError();
    // Standard error may be the same closed pipe: the reason is written
    // past the C library, without the signal.
    char text[256];
    const int length = std::snprintf(text, sizeof text, diag::StandardOutputLost.text,
                                     reason != 0 ? std::strerror(reason) : "?");
    if (length > 0) platform::writeWithoutPipeSignal(STDERR_FILENO, text, std::min(size_t(length), sizeof text - 1));
    return false;
}
