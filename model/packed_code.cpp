#include "model/packed_code.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "foundation/object_heap.h"

namespace model {

namespace {

// Shorter stretches stay records: the packed record itself takes what
// three small records do.
constexpr size_t kShortestStretch = 4;

uint8_t* putVarint(uint8_t* at, uint64_t value) {
    for (; value >= 0x80; value >>= 7) *at++ = static_cast<uint8_t>(value | 0x80);
    *at++ = static_cast<uint8_t>(value);
    return at;
}

uint64_t zigzag(int64_t value) { return static_cast<uint64_t>(value) << 1 ^ static_cast<uint64_t>(value >> 63); }

// Where a body's stretches are packed before each is copied out at its
// length; grown as they need.
class Scratch {
public:
    uint8_t* room(size_t used, size_t more) {
        if (used + more > capacity_) {
            const size_t grown = std::max(2 * capacity_, used + more);
            std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]);
            if (used != 0) std::memcpy(bigger.get(), bytes_.get(), used);
            bytes_ = std::move(bigger);
            capacity_ = grown;
        }
        return bytes_.get() + used;
    }
    const uint8_t* bytes() const { return bytes_.get(); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
};

}  // namespace

bool PackedCode::packable(cbircode& record) {
    if (!isPlainInstruction(record) || record.referenceCount() != 1 || record.kept != kNotKept ||
        record.imported != 0 || record.operandCount > kMaxOperands || record.sourceNode.holdsNode())
        return false;
    const uint32_t count = record.operandCount;
    const Operand* const slots = record.operands.sideBySide(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Operand& operand = slots != nullptr ? slots[i] : std::as_const(record.operands)[i];
        // What resolution would replace or report stays a record.
        if (operand.target || operand.kind == kPendingLabel || operand.kind == kObjectReference) return false;
    }
    return true;
}

uint8_t* PackedCode::pack(cbircode& record, uint8_t* at, Position& last) {
    const uint32_t operands = record.operandCount;
    uint8_t* const entry = at++;
    *entry = static_cast<uint8_t>(operands);
    if (const SourcePlace& place = record.sourceNode) {
        *entry |= kHasPlace;
        const uint32_t file = place.fileIndex(), line = place.line(), column = place.column();
        if (!last.any || file != last.file || line != last.line || column != last.column) {
            *entry |= kNewPlace;
            at = putVarint(at, file);
            at = putVarint(at, zigzag(int64_t{line} - int64_t{last.line}));
            at = putVarint(at, column);
            last = Position{file, line, column, true};
        }
    }
    at = putVarint(at, record.opcode);
    // What resolving and encoding a plain record that names nothing write:
    // each operand stands for itself.
    const Operand* const slots = record.operands.sideBySide(operands);
    for (uint32_t k = 0; k < operands; ++k) {
        const Operand& operand = slots != nullptr ? slots[k] : std::as_const(record.operands)[k];
        *at++ = operand.kind;
        *at++ = operand.dataType;
        at = putVarint(at, zigzag(operand.value));
    }
    return at;
}

PackedCode::PackedCode(const qestl::SmartPtr* records, size_t count, const uint8_t* packed, size_t bytes,
                       uint64_t imageBytes, uint32_t lined)
    : dataBytes_(static_cast<uint32_t>(bytes)),
      imageBytes_(static_cast<uint32_t>(imageBytes)),
      count_(static_cast<uint32_t>(count)),
      lined_(lined) {
    owner = records[0].as<cbircode>()->owner;
    data_ = static_cast<uint8_t*>(qestl::allocateObjectMemory(dataBytes_));
    std::memcpy(data_, packed, bytes);
}

PackedCode::~PackedCode() { qestl::freeObjectMemory(data_, dataBytes_); }

uint64_t PackedCode::encode(ModelContext&, qestl::ByteWriter& out, void*, uint64_t) {
    out.made(imageBytes_, [this](uint8_t* to) {
        const uint8_t* at = data_;
        for (uint32_t i = 0; i < count_; ++i) {
            const uint8_t entry = *at++;
            if ((entry & kNewPlace) != 0) Position::skip(at);
            const uint32_t operands = entry & kCountMask;
            qestl::storeU32LE(to, static_cast<uint32_t>(takeVarint(at)));
            to += 4;
            for (uint32_t k = 0; k < operands; ++k, to += 12) {
                qestl::storeU32LE(to, uint32_t{at[1]} << 24 | at[0]);
                at += 2;
                qestl::storeU64LE(to + 4, static_cast<uint64_t>(unzigzag(takeVarint(at))));
            }
        }
    });
    return imageBytes_;
}

void packCompiledCode(qestl::SmartPtrVector& code) {
    const size_t count = code.size();
    Scratch scratch;
    size_t kept = 0;
    for (size_t i = 0; i < count;) {
        // The stretch from i, packed as it is found.
        const qestl::CountedObject* const owner = code[i].as<cbircode>()->owner.get();
        PackedCode::Position last;
        size_t used = 0;
        uint64_t imageBytes = 0;
        uint32_t lined = 0;
        size_t end = i;
        for (; end < count; ++end) {
            cbircode& record = *code[end].as<cbircode>();
            if (record.owner.get() != owner || !PackedCode::packable(record)) break;
            uint8_t* const at = scratch.room(used, PackedCode::kMostBytes);
            used += static_cast<size_t>(PackedCode::pack(record, at, last) - at);
            imageBytes += 4 + 12 * uint64_t{record.operandCount};
            lined += record.sourceNode ? 1 : 0;
        }
        if (end - i >= kShortestStretch) {
            qestl::SmartPtr packed = adoptLive(
                new PackedCode(&code[i], end - i, scratch.bytes(), used, imageBytes, lined));
            for (size_t k = i; k < end; ++k) code[k].reset();
            code[kept++] = std::move(packed);
            i = end;
            continue;
        }
        // A stretch too short, and the record that ended it, stay records.
        for (const size_t stop = end < count ? end + 1 : end; i < stop; ++i, ++kept)
            if (kept != i) code[kept] = std::move(code[i]);
    }
    while (code.size() > kept) code.popBack();
}

}  // namespace model
