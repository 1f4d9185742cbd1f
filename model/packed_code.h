// A compiled method body's instructions kept as the bytes the image writes
// for them. Once a body is compiled, most of its instructions are plain ones
// that nothing names and nothing changes any more: no operand names a record
// or a label, no other record or table holds them. Kept as records they were
// most of what a large program held at the end of the compile pass
// (bench/varied_program.py at 1M lines: some eight records a line, 48 bytes
// each with 24 bytes an operand and a list entry, against some 20 bytes
// written). A stretch of them becomes one record that holds their image
// bytes, and beside them what the image's line table reads of each: its
// operand count and its source position. Nothing resolves such a record;
// placing it moves the address by its length; the line table reads its
// instructions' positions back.
#pragma once

#include <cstdint>

#include "foundation/byte_io.h"
#include "foundation/smart_ptr.h"
#include "model/ircode.h"

namespace model {

// Packing costs a record about twice what writing it as a packed one saves:
// a program of fewer method bodies than this keeps its records, a few
// megabytes (bench/varied_program.py has some 350 bodies in 10k lines).
constexpr size_t kBodiesBeforePacking = 512;

class PackedCode final : public cbircode {
public:
    // The first `count` records of `records`, all packable and of one owner,
    // whose image bytes and positions' entries were measured.
    PackedCode(const qestl::SmartPtr* records, size_t count, uint64_t imageBytes, uint64_t lineBytes);
    PackedCode(const PackedCode&) = delete;
    PackedCode& operator=(const PackedCode&) = delete;
    ~PackedCode() override;

    uint64_t encodedSize() const override { return imageBytes_; }
    uint64_t assignAddress(ModelContext&, uint64_t address) override {
        codeAddress = address;
        return address + imageBytes_;
    }
    bool resolveOperands(ModelContext&) override { return true; }
    uint64_t encode(ModelContext&, qestl::ByteWriter& out, void*, uint64_t) override {
        out.bytes(data_, imageBytes_);
        return imageBytes_;
    }
    uint32_t linedInstructions() const override { return lined_; }

    // Calls take(address, place) for each instruction that has a source
    // position, in order, once the record is placed.
    template <typename Take>
    void forEachLine(Take&& take) const {
        const uint8_t* at = data_ + imageBytes_;
        uint64_t address = this->address();
        uint64_t place = 0;
        for (uint32_t i = 0; i < count_; ++i) {
            const uint8_t entry = *at++;
            if ((entry & kNewPlace) != 0) {
                place = qestl::loadU64LE(at);
                at += sizeof place;
            }
            if ((entry & kHasPlace) != 0) take(address, SourcePlace::atPosition(place));
            address += 4 + 12 * static_cast<uint64_t>(entry & kCountMask);
        }
    }

    // Whether a record may be packed: a plain instruction held by its list
    // alone, naming nothing, lent by no one, whose source is a position.
    static bool packable(cbircode& record);

private:
    // Each instruction's entry behind the image bytes: a byte of its operand
    // count and two flags, then its position where it differs from the one
    // before (most instructions share their statement's).
    static constexpr uint8_t kCountMask = 0x0F;
    static constexpr uint8_t kHasPlace = 0x10;
    static constexpr uint8_t kNewPlace = 0x20;

    uint8_t* data_ = nullptr;
    uint32_t dataBytes_ = 0;
    uint32_t imageBytes_ = 0;
    uint32_t count_ = 0;
    uint32_t lined_ = 0;
};

// The packed record a list entry holds, else null.
inline const PackedCode* asPackedCode(const cbircode& record) {
    return &typeid(record) == &typeid(PackedCode) ? static_cast<const PackedCode*>(&record) : nullptr;
}

// Replaces, in a compiled body's code, each stretch of packable records of
// one owner long enough to gain by it with one PackedCode; the other
// records stay as they are, in order. Records held by nothing else go.
void packCompiledCode(qestl::SmartPtrVector& code);

}  // namespace model
