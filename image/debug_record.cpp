/*
 * Writes the debuginfo record and predicts its size. The record is an opcode, four 12-byte count
 * operands (files, lines, variables, functions), the file names, then 24-byte line entries,
 * variable entries and function entries. Lines, variables and functions are pulled through the
 * record's run callbacks. The counts go out first, so any run that yields a different number stops
 * with an internal fault. debugRecordBytes must sum exactly what encodeDebugRecord writes, field
 * for field.
 */
#include "image/debug_record.h"

#include <algorithm>
#include <cstring>

#include "image/image_header.h"
#include "model/ircode.h"
#include "model/opcodes.h"
#include "model/operand.h"

namespace {

// A count operand is a u32 tag, with the int type in its top byte and the immediate-int kind
// below, then the u64 value: 12 bytes each.
void countOperand(qestl::ByteWriter& out, uint64_t count) {
    out.u32le((model::kTypeInt << 24) | model::kImmInt);
    out.u64le(count);
}

// u32 length + 1, the bytes and a zero byte, made at once: three writes
// each checked the writer's room and threshold, for every name of every
// function.
void text(qestl::ByteWriter& out, std::string_view value) {
    out.made(5 + value.size(), [value](uint8_t* at) {
        qestl::storeU32LE(at, static_cast<uint32_t>(value.size() + 1));
        if (!value.empty()) std::memcpy(at + 4, value.data(), value.size());
        at[4 + value.size()] = 0;
    });
}

// Matches text(): 4 length bytes, the bytes, and a zero byte, so "main" takes 9.
uint64_t textBytes(std::string_view value) { return 5 + value.size(); }

// A function's entry after its address and this length, which counts both.
uint64_t functionEntryBytes(const DebugFunctionRecord& function) {
    uint64_t frameBytes = 0;
    for (std::string_view name : function.frameNames) frameBytes += textBytes(name);
    // The 12 is the address (8) and the length field (4). The 8 is the word and the frame-name
    // count.
    return 12 + textBytes(function.name) + textBytes(function.linkName) + 8 + frameBytes;
}

}  // namespace

void encodeDebugVariable(const DebugVariableRecord& variable, qestl::ByteWriter& out) {
    out.u64le(variable.address - kImageBodyStart);
    text(out, variable.name);
}

uint64_t debugRecordBytes(const DebugRecord& record) {
    // The 4 is the opcode, 4 * 12 the four count operands, and each line takes 24 bytes.
    uint64_t bytes = 4 + 4 * 12 + 24 * record.lineCount;
    for (const std::string& file : record.files) bytes += textBytes(file);
    // The leading entries were made before: their bytes are their own.
    const uint64_t others = record.variableCount - record.leadingAddresses.size();
    // Each variable not made before takes 8 address bytes and 5 bytes of text framing; its name
    // bytes come from variableNameBytes. The prebuilt leading entries add their own size. With 10
    // variables, 3 of them leading, this is 7 * 13 plus the names plus the leading bytes.
    bytes += others * (textBytes({}) + 8) + record.variableNameBytes + record.leadingVariables.size();
    if (record.forEachFunctionRun) {
        // Function runs are walked here for the size and again in encodeDebugRecord for the bytes.
        record.forEachFunctionRun([&bytes](DebugRecord::FunctionRun run) {
            for (const DebugFunctionRecord& function : run) bytes += functionEntryBytes(function);
        });
    }
    return bytes;
}

uint64_t encodeDebugRecord(const DebugRecord& record, qestl::ByteWriter& out) {
    const size_t start = out.position();
    out.u32le(model::kOpDebuginfo);
    countOperand(out, record.files.size());
    countOperand(out, record.lineCount);
    countOperand(out, record.variableCount);
    countOperand(out, record.functionCount);
    for (const std::string& file : record.files) text(out, file);
    uint64_t made = 0;
    if (record.forEachLineRun)
        record.forEachLineRun([&](DebugRecord::LineRun lines) {
            // A run is made in the writer's buffer at once.
            constexpr size_t kLineBytes = 24;
            out.made(lines.size() * kLineBytes, [lines](uint8_t* at) {
                for (const DebugLineRecord& line : lines) {
                    qestl::storeU64LE(at, line.address - kImageBodyStart);
                    qestl::storeU64LE(at + 8, (uint64_t{line.file & 0xFFFF} << 48) |
                                                  (uint64_t{line.line & 0xFFFFFF} << 24) | (line.column & 0xFFFFFF));
                    qestl::storeU64LE(at + 16, line.owner);
                    at += kLineBytes;
                }
            });
            made += lines.size();
        });
    // The count went out first: any other number of lines would shift
    // everything behind them.
    if (made != record.lineCount)
        model::internalFault("internal error: %llu debug lines announced, %llu made",
                             static_cast<unsigned long long>(record.lineCount), static_cast<unsigned long long>(made));
    uint64_t variables = 0;
    if (!record.leadingVariables.empty()) {
        const std::span<const uint8_t> leading = record.leadingVariables;
        // The prebuilt entries are copied into the writer's buffer. Each address at an offset
        // listed in leadingAddresses is then moved by leadingMoved in place.
        out.made(leading.size(), [&record, leading](uint8_t* at) {
            std::memcpy(at, leading.data(), leading.size());
            for (const uint32_t address : record.leadingAddresses)
                qestl::storeU64LE(at + address, qestl::loadU64LE(at + address) + record.leadingMoved);
        });
        variables += record.leadingAddresses.size();
    }
    if (record.forEachVariableRun) {
        record.forEachVariableRun([&](DebugRecord::VariableRun run) {
            for (const DebugVariableRecord& variable : run) encodeDebugVariable(variable, out);
            variables += run.size();
        });
    }
    if (variables != record.variableCount)
        model::internalFault("internal error: %llu debug variables announced, %llu made",
                             static_cast<unsigned long long>(record.variableCount),
                             static_cast<unsigned long long>(variables));
    uint64_t functions = 0;
    if (record.forEachFunctionRun) {
        record.forEachFunctionRun([&](DebugRecord::FunctionRun run) {
            for (const DebugFunctionRecord& function : run) {
                out.u64le(function.address);
                // This length is computed before the texts are written, so it must equal the bytes
                // the lines below emit.
                out.u32le(static_cast<uint32_t>(functionEntryBytes(function)));
                text(out, function.name);
                text(out, function.linkName);
                out.u32le(function.word);
                out.u32le(static_cast<uint32_t>(function.frameNames.size()));
                for (std::string_view name : function.frameNames) text(out, name);
            }
            functions += run.size();
        });
    }
    if (functions != record.functionCount)
        model::internalFault("internal error: %llu debug functions announced, %llu made",
                             static_cast<unsigned long long>(record.functionCount),
                             static_cast<unsigned long long>(functions));
    // Equals debugRecordBytes(record) when the runs yield the same items on both walks.
    return out.position() - start;
}
