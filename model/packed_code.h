// A compiled method body's instructions kept packed, written out as image
// bytes when the image is. Once a body is compiled, nearly all of its
// instructions are plain ones that nothing changes any more. Kept as records
// they were most of what a large program held at the end of the compile
// pass (bench/varied_program.py at 1M lines: some eight records a line, 48
// bytes each with 24 bytes an operand and a list entry, against some 20
// bytes written, and some 7 packed). A stretch of them becomes one record
// holding, for each, what the image and its line table read: its opcode and
// operands, its source position. An operand that names nothing needs no
// resolving; placing the record moves the address by its length; writing
// it unpacks it.
//
// An operand that names a record (a call's function, a jump's target) is
// kept whole beside the packed bytes, resolved and fixed up as a record's
// is; a record that only jumps of its body name is packed too, the jumps
// naming the stretch. The plain records that must stay records (one held
// elsewhere, as the body's first instruction is by its method) stay so
// inside the stretch, held by it in their place rather than by the code
// list: they break no stretch, so that a body's code is a few records
// rather than one a few instructions (1M varied lines: 1.6M records in
// stretches of one to three, between such records, stayed records).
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
    // The position of the instruction packed last: a new one is packed as
    // its file, the difference of its line and its column (most
    // instructions share their statement's, or lie a few lines on).
    struct Position {
        uint32_t file = 0, line = 0, column = 0;
        bool any = false;
        // Passes over a position, for a walk that does not read it: three
        // varints, each ending at a byte below 0x80.
        static void skip(const uint8_t*& at) {
            for (int ended = 0; ended < 3;) ended += (*at++ & 0x80) == 0 ? 1 : 0;
        }
        void read(const uint8_t*& at) {
            file = static_cast<uint32_t>(takeVarint(at));
            line += static_cast<uint32_t>(unzigzag(takeVarint(at)));
            column = static_cast<uint32_t>(takeVarint(at));
        }
    };

    static uint64_t takeVarint(const uint8_t*& at) {
        // Most values take one byte.
        if (*at < 0x80) return *at++;
        uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7) {
            const uint8_t byte = *at++;
            value |= uint64_t{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0) return value;
        }
    }
    static int64_t unzigzag(uint64_t value) {
        return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
    }

    // What a stretch is made of: `count` instructions of one owner, given
    // packed (`bytes` of them, `imageBytes` written), among them the records
    // that stay records (taken from `inner`, each `innerAt` bytes into the
    // image bytes).
    struct Stretch {
        const uint8_t* packed = nullptr;
        size_t bytes = 0;
        uint64_t imageBytes = 0;
        size_t count = 0;
        uint32_t lined = 0;
        qestl::SmartPtr* inner = nullptr;
        const uint32_t* innerAt = nullptr;
        size_t innerCount = 0;
        // The operands naming a record, taken from where they lie.
        Operand* const* named = nullptr;
        size_t namedCount = 0;
    };
    PackedCode(const qestl::SmartPtr& owner, const Stretch& stretch);
    PackedCode(const PackedCode&) = delete;
    PackedCode& operator=(const PackedCode&) = delete;
    ~PackedCode() override;

    uint64_t encodedSize() const override { return imageBytes_; }
    uint64_t assignAddress(ModelContext&, uint64_t address) override {
        codeAddress = address;
        const uint32_t* const at = innerAt();
        for (uint32_t k = 0; k < innerCount_; ++k) inner_[k].as<cbircode>()->placeInstruction(address + at[k]);
        return address + imageBytes_;
    }
    // Only the records inside and the operands naming a record have
    // anything to resolve.
    bool resolveOperands(ModelContext& context) override;
    uint64_t encode(ModelContext& context, qestl::ByteWriter& out, void*, uint64_t) override;
    uint32_t linedInstructions() const override { return lined_; }
    // The records inside and what the operands name are detached with the
    // stretch.
    void detach() override;

    // Calls take(address, place) for each instruction that has a source
    // position, in order, once the record is placed.
    template <typename Take>
    void forEachLine(Take&& take) const {
        const uint8_t* at = data_;
        uint64_t address = this->address();
        Position place;
        const qestl::SmartPtr* inner = inner_;
        for (uint32_t i = 0; i < count_; ++i) {
            const uint8_t entry = *at++;
            if (entry == kInner) {
                const cbircode& record = *(inner++)->as<cbircode>();
                if (record.sourceNode) take(address, record.sourceNode);
                address += record.cbircode::encodedSize();
                continue;
            }
            if ((entry & kNewPlace) != 0) place.read(at);
            if ((entry & kHasPlace) != 0) take(address, SourcePlace::atPosition(place.file, place.line, place.column));
            const uint32_t operands = entry & kCountMask;
            takeVarint(at);
            for (uint32_t k = 0; k < operands; ++k) {
                if (*at == kNamedOperand) {
                    ++at;
                    continue;
                }
                at += 2;
                takeVarint(at);
            }
            address += 4 + 12 * uint64_t{operands};
        }
    }

    // Whether a record may be packed: a plain instruction held by its list
    // alone (or by `holders` in all), lent by no one, whose source is a
    // position, whose operands are bound and either name nothing or name a
    // record as any operand of its record would (one that may stay a
    // target is not packed); packed at `at` (room for kMostBytes) if so,
    // given the position of the one packed before it. Gives the end of what
    // was written, `named` the number of operands naming a record (left
    // where they are: the stretch takes them), `last` its position; null,
    // `last` unchanged, when the record may not be packed. One walk over the
    // operands does both (1M varied lines: some 7M records asked).
    static uint8_t* packIfPackable(cbircode& record, uint32_t holders, uint8_t* at, Position& last, size_t& named);
    // Whether a record that may not be packed may stay a record inside a
    // stretch: a plain instruction lent by no one, whose length is its own.
    static bool staysInside(const cbircode& record);
    // The most one instruction takes packed: its entry, a position, its
    // opcode and ten operands.
    static constexpr size_t kMostBytes = 1 + 3 * 10 + 3 + kMaxOperands * (2 + 10);

private:
    friend void packCompiledCode(qestl::SmartPtrVector& code);

    // Each instruction packed: a byte of its operand count and two flags,
    // its position where it differs from the one before, its opcode, then
    // each operand's kind and data type bytes and its value, as varints
    // (seven bits a byte, low first; a value zig-zagged, its sign in bit 0).
    // A record inside takes this byte alone; an operand naming a record,
    // the next of those the stretch keeps, the marker byte alone.
    static constexpr uint8_t kCountMask = 0x0F;
    static constexpr uint8_t kHasPlace = 0x10;
    static constexpr uint8_t kNewPlace = 0x20;
    static constexpr uint8_t kInner = 0x40;
    static constexpr uint8_t kNamedOperand = 0xFF;

    // One block after the packed bytes: the records inside, the operands
    // naming a record, then where each record inside lies, in bytes from
    // the stretch's start.
    static size_t besideBytes(size_t inner, size_t named) {
        return inner * (sizeof(qestl::SmartPtr) + sizeof(uint32_t)) + named * sizeof(Operand);
    }
    Operand* named() const { return reinterpret_cast<Operand*>(inner_ + innerCount_); }
    const uint32_t* innerAt() const { return reinterpret_cast<const uint32_t*>(named() + namedCount_); }
    // The packed instructions from `at`, written to `to` (the image's
    // `position`) until `end`, their operands naming a record taken from
    // `named` on and fixed up; where the packed bytes go on.
    const uint8_t* unpack(ModelContext& context, const uint8_t* at, uint8_t* to, const uint8_t* end, uint64_t position,
                          Operand*& named) const;

    uint8_t* data_ = nullptr;
    qestl::SmartPtr* inner_ = nullptr;
    uint32_t dataBytes_ = 0;
    uint32_t imageBytes_ = 0;
    uint32_t count_ = 0;
    uint32_t lined_ = 0;
    uint32_t innerCount_ = 0;
    uint32_t namedCount_ = 0;
};

// The packed record a list entry holds, else null.
inline const PackedCode* asPackedCode(const cbircode& record) {
    return &typeid(record) == &typeid(PackedCode) ? static_cast<const PackedCode*>(&record) : nullptr;
}

// Replaces, in a compiled body's code, each stretch of packable records
// and records that may stay inside, of one owner, with enough packable ones
// to gain by it, with one PackedCode; the other records stay as they are,
// in order. Packed records held by nothing else go.
void packCompiledCode(qestl::SmartPtrVector& code);

}  // namespace model
