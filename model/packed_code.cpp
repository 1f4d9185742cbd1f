#include "model/packed_code.h"

#include "foundation/object_heap.h"

namespace model {

namespace {

// Shorter stretches stay records: the packed record itself takes what
// three small records do.
constexpr size_t kShortestStretch = 4;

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

PackedCode::PackedCode(const qestl::SmartPtr* records, size_t count, uint64_t imageBytes, uint64_t lineBytes)
    : imageBytes_(static_cast<uint32_t>(imageBytes)), count_(static_cast<uint32_t>(count)) {
    owner = records[0].as<cbircode>()->owner;
    dataBytes_ = static_cast<uint32_t>(imageBytes + lineBytes);
    data_ = static_cast<uint8_t*>(qestl::allocateObjectMemory(dataBytes_));
    uint8_t* bytes = data_;
    uint8_t* entry = data_ + imageBytes;
    uint64_t last = 0;
    for (size_t i = 0; i < count; ++i) {
        cbircode& record = *records[i].as<cbircode>();
        const uint32_t operands = record.operandCount;
        const Operand* const slots = record.operands.sideBySide(operands);
        // What resolving and encoding a plain record that names nothing
        // write: each operand stands for itself.
        qestl::storeU32LE(bytes, record.opcode);
        bytes += 4;
        for (uint32_t k = 0; k < operands; ++k) {
            const Operand& operand = slots != nullptr ? slots[k] : std::as_const(record.operands)[k];
            qestl::storeU32LE(bytes, (uint32_t{operand.dataType} << 24) | operand.kind);
            qestl::storeU64LE(bytes + 4, static_cast<uint64_t>(operand.value));
            bytes += 12;
        }
        const uint64_t place = record.sourceNode.positionWord();
        if (place == 0) {
            *entry++ = static_cast<uint8_t>(operands);
            continue;
        }
        ++lined_;
        if (place == last) {
            *entry++ = static_cast<uint8_t>(operands | kHasPlace);
            continue;
        }
        *entry++ = static_cast<uint8_t>(operands | kHasPlace | kNewPlace);
        qestl::storeU64LE(entry, place);
        entry += sizeof place;
        last = place;
    }
}

PackedCode::~PackedCode() { qestl::freeObjectMemory(data_, dataBytes_); }

void packCompiledCode(qestl::SmartPtrVector& code) {
    const size_t count = code.size();
    size_t kept = 0;
    for (size_t i = 0; i < count;) {
        // The stretch from i, measured as it is found.
        const qestl::CountedObject* const owner = code[i].as<cbircode>()->owner.get();
        uint64_t imageBytes = 0, lineBytes = 0, last = 0;
        size_t end = i;
        for (; end < count; ++end) {
            cbircode& record = *code[end].as<cbircode>();
            if (record.owner.get() != owner || !PackedCode::packable(record)) break;
            imageBytes += 4 + 12 * uint64_t{record.operandCount};
            const uint64_t place = record.sourceNode.positionWord();
            lineBytes += place != 0 && place != last ? 1 + sizeof place : 1;
            if (place != 0) last = place;
        }
        if (end - i >= kShortestStretch) {
            qestl::SmartPtr packed = adoptLive(new PackedCode(&code[i], end - i, imageBytes, lineBytes));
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
