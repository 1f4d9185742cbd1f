#include "model/packed_code.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "foundation/object_heap.h"
#include "model/model_context.h"
#include "model/opcodes.h"

namespace model {

namespace {

// A stretch with fewer packed instructions stays records: the packed
// record itself takes what a small record and its operands do.
constexpr size_t kFewestPacked = 2;
// A stretch's blocks stay as short as the runs of freed tree nodes that the
// code made after them is carved from (foundation/object_heap.h): longer
// ones were carved from fresh memory while those runs waited (1M varied
// lines, a stretch a body: 32 MB more mapped, half the freed tree unused).
constexpr size_t kMostPackedBytes = 256;
constexpr size_t kMostBesideBytes = 256;

uint8_t* putVarint(uint8_t* at, uint64_t value) {
    for (; value >= 0x80; value >>= 7) *at++ = static_cast<uint8_t>(value | 0x80);
    *at++ = static_cast<uint8_t>(value);
    return at;
}

uint64_t zigzag(int64_t value) { return static_cast<uint64_t>(value) << 1 ^ static_cast<uint64_t>(value >> 63); }

// Where a body's stretches are packed before each is copied out at its
// length; grown as they need.
template <typename T>
class Scratch {
public:
    // Room for what a body mostly needs, made once.
    explicit Scratch(size_t capacity) : items_(new T[capacity]), capacity_(capacity) {}
    T* room(size_t used, size_t more) {
        if (used + more > capacity_) {
            const size_t grown = std::max(2 * capacity_, used + more);
            std::unique_ptr<T[]> bigger(new T[grown]);
            for (size_t i = 0; i < used; ++i) bigger[i] = std::move(items_[i]);
            items_ = std::move(bigger);
            capacity_ = grown;
        }
        return items_.get() + used;
    }
    T* items() const { return items_.get(); }

private:
    std::unique_ptr<T[]> items_;
    size_t capacity_ = 0;
};

}  // namespace

uint8_t* PackedCode::packIfPackable(cbircode& record, uint32_t holders, uint8_t* at, Position& last, size_t& named) {
    if (!isPlainInstruction(record) || record.referenceCount() != holders || record.kept != kNotKept ||
        record.imported != 0 || record.operandCount > kMaxOperands || record.sourceNode.holdsNode())
        return nullptr;
    const uint32_t operands = record.operandCount;
    uint8_t* const entry = at++;
    *entry = static_cast<uint8_t>(operands);
    Position now = last;
    if (const SourcePlace& place = record.sourceNode) {
        *entry |= kHasPlace;
        const uint32_t file = place.fileIndex(), line = place.line(), column = place.column();
        if (!now.any || file != now.file || line != now.line || column != now.column) {
            *entry |= kNewPlace;
            at = putVarint(at, file);
            at = putVarint(at, zigzag(int64_t{line} - int64_t{now.line}));
            at = putVarint(at, column);
            now = Position{file, line, column, true};
        }
    }
    at = putVarint(at, record.opcode);
    // What resolving and encoding a plain record write for an operand that
    // names nothing: it stands for itself.
    const Operand* const slots = record.operands.sideBySide(operands);
    named = 0;
    for (uint32_t k = 0; k < operands; ++k) {
        const Operand& operand = slots != nullptr ? slots[k] : std::as_const(record.operands)[k];
        if (operand.kind == kPendingLabel || operand.kind == kNamedOperand) return nullptr;
        if (operand.target) {
            // An operand naming a record is taken from its slot; one that
            // may stay the target resolves otherwise.
            if (slots == nullptr || (k == 0 && record.keepFirstOperand != 0)) return nullptr;
            ++named;
            *at++ = kNamedOperand;
            continue;
        }
        // What resolution would report stays a record.
        if (operand.kind == kObjectReference) return nullptr;
        *at++ = operand.kind;
        *at++ = operand.dataType;
        at = putVarint(at, zigzag(operand.value));
    }
    last = now;
    return at;
}

bool PackedCode::staysInside(const cbircode& record) {
    return isPlainInstruction(record) && record.kept == kNotKept && record.imported == 0 &&
           record.operandCount <= kMaxOperands;
}

PackedCode::PackedCode(const qestl::SmartPtr& ownerRef, const Stretch& stretch)
    : dataBytes_(static_cast<uint32_t>(stretch.bytes)),
      imageBytes_(static_cast<uint32_t>(stretch.imageBytes)),
      count_(static_cast<uint32_t>(stretch.count)),
      lined_(stretch.lined),
      innerCount_(static_cast<uint32_t>(stretch.innerCount)),
      namedCount_(static_cast<uint32_t>(stretch.namedCount)) {
    owner = ownerRef;
    data_ = static_cast<uint8_t*>(qestl::allocateObjectMemory(dataBytes_));
    std::memcpy(data_, stretch.packed, stretch.bytes);
    if (innerCount_ == 0 && namedCount_ == 0) return;
    inner_ = static_cast<qestl::SmartPtr*>(qestl::allocateObjectMemory(besideBytes(innerCount_, namedCount_)));
    for (uint32_t k = 0; k < innerCount_; ++k) new (&inner_[k]) qestl::SmartPtr(std::move(stretch.inner[k]));
    Operand* const named = this->named();
    for (uint32_t k = 0; k < namedCount_; ++k) new (&named[k]) Operand(std::move(*stretch.named[k]));
    std::memcpy(static_cast<void*>(named + namedCount_), stretch.innerAt, innerCount_ * sizeof(uint32_t));
}

PackedCode::~PackedCode() {
    qestl::freeObjectMemory(data_, dataBytes_);
    if (inner_ == nullptr) return;
    for (uint32_t k = 0; k < innerCount_; ++k) inner_[k].~SmartPtr();
    Operand* const named = this->named();
    for (uint32_t k = 0; k < namedCount_; ++k) named[k].~Operand();
    qestl::freeObjectMemory(inner_, besideBytes(innerCount_, namedCount_));
}

bool PackedCode::resolveOperands(ModelContext& context) {
    bool resolved = true;
    for (uint32_t k = 0; k < innerCount_; ++k)
        resolved = inner_[k].as<cbircode>()->resolveInstruction(context) && resolved;
    Operand* const named = this->named();
    for (uint32_t k = 0; k < namedCount_; ++k) resolved = context.resolveOperand(named[k], false) && resolved;
    return resolved;
}

void PackedCode::detach() {
    for (uint32_t k = 0; k < innerCount_; ++k) inner_[k].as<cbircode>()->detach();
    // As a record lets go of what its operands name.
    Operand* const named = this->named();
    for (uint32_t k = 0; k < namedCount_; ++k) {
        qestl::SmartPtr held = std::move(named[k].target);
        if (held) static_cast<cbSmartCore*>(held.get())->detach();
    }
    cbircode::detach();
}

const uint8_t* PackedCode::unpack(ModelContext& context, const uint8_t* at, uint8_t* to, const uint8_t* end,
                                  uint64_t position, Operand*& named) const {
    uint8_t* const start = to;
    while (to != end) {
        const uint8_t entry = *at++;
        if ((entry & kNewPlace) != 0) Position::skip(at);
        const uint32_t operands = entry & kCountMask;
        const auto opcode = static_cast<uint32_t>(takeVarint(at));
        qestl::storeU32LE(to, opcode);
        // Offsets count from the instruction's end.
        const uint64_t instructionEnd = position + static_cast<uint64_t>(to - start) + 4 + 12 * uint64_t{operands};
        to += 4;
        for (uint32_t k = 0; k < operands; ++k, to += 12) {
            if (*at == kNamedOperand) {
                ++at;
                Operand& operand = *named++;
                if (operand.refersElsewhere()) context.fixupOperand(operand, opcode, instructionEnd);
                if (operand.encodedKind == kPendingLabel || operand.encodedKind == kObjectReference)
                    internalFault("internal error: unresolved operand %u of opcode %u", k, opcode);
                qestl::storeU32LE(to, (uint32_t{operand.dataType} << 24) | (operand.encodedKind & 0xFFFFFF));
                qestl::storeU64LE(to + 4, static_cast<uint64_t>(operand.encodedValue()));
                continue;
            }
            qestl::storeU32LE(to, uint32_t{at[1]} << 24 | at[0]);
            at += 2;
            qestl::storeU64LE(to + 4, static_cast<uint64_t>(unzigzag(takeVarint(at))));
        }
    }
    return at;
}

uint64_t PackedCode::encode(ModelContext& context, qestl::ByteWriter& out, void*, uint64_t) {
    // The packed instructions before each record inside are written in one
    // piece, then the record as the image's walk writes it.
    const uint8_t* at = data_;
    Operand* named = this->named();
    const uint32_t* const innerAt = this->innerAt();
    uint64_t written = 0;
    for (uint32_t k = 0; k <= innerCount_; ++k) {
        const uint64_t until = k < innerCount_ ? innerAt[k] : imageBytes_;
        if (until != written) {
            const uint64_t position = out.position();
            out.made(until - written,
                     [&](uint8_t* to) { at = unpack(context, at, to, to + (until - written), position, named); });
        }
        if (k == innerCount_) break;
        ++at;  // the record's byte
        written = until + inner_[k].as<cbircode>()->encodeInstruction(context, out, out.position());
    }
    return imageBytes_;
}

namespace {

// An operand of a body's record that names another record of the body: a
// jump and its target.
struct Reference {
    const cbircode* target;
    Operand* operand;
};

// The references among the records of a body, by target. Only plain
// records name and are named here: what else a record names resolves as
// its own kind says.
class References {
public:
    explicit References(const qestl::SmartPtrVector& code) {
        for (const qestl::SmartPtr& held : code) {
            cbircode& record = *held.as<cbircode>();
            if (!isPlainInstruction(record) || record.operandCount > kMaxOperands) continue;
            Operand* const slots = record.operands.sideBySide(record.operandCount);
            for (uint32_t i = 0; i < record.operandCount; ++i) {
                Operand& operand = slots != nullptr ? slots[i] : record.operands[i];
                if (operand.target && isPlainInstruction(*operand.target.as<cbircode>()))
                    list_.push_back(Reference{operand.target.as<cbircode>(), &operand});
            }
        }
        // Sorted to be found, never walked in this order.
        std::sort(list_.begin(), list_.end(),
                  [](const Reference& a, const Reference& b) { return std::less<>()(a.target, b.target); });
    }
    // The operands naming `record`.
    std::span<Reference> to(const cbircode& record) {
        if (list_.empty()) return {};
        const auto [from, until] = std::equal_range(
            list_.begin(), list_.end(), Reference{&record, nullptr},
            [](const Reference& a, const Reference& b) { return std::less<>()(a.target, b.target); });
        return {from, until};
    }

private:
    std::vector<Reference> list_;
};

// Whether a record named by others may still be packed: what it is, not
// only its address, is read by the resolution of a record that names it.
bool mayBeNamedWithin(const cbircode& record) {
    return record.opcode != kOpClassRecord && record.opcode != kOpObjectRecord && record.opcode != kOpResource;
}

}  // namespace

void packCompiledCode(qestl::SmartPtrVector& code) {
    const size_t count = code.size();
    // A record that only jumps of the body name is packed too: the jumps
    // name the stretch instead, as many bytes into it as it lay (1M varied
    // lines: 0.37M records).
    References references(code);
    constexpr size_t kMostInner = kMostBesideBytes / (sizeof(qestl::SmartPtr) + sizeof(uint32_t));
    constexpr size_t kMostNamed = kMostBesideBytes / sizeof(Operand);
    Scratch<const cbircode*> labels(64);
    Scratch<uint32_t> labelAt(64);
    Scratch<uint8_t> bytes(kMostPackedBytes + PackedCode::kMostBytes);
    Scratch<size_t> innerIndex(kMostInner);
    Scratch<uint32_t> innerAt(kMostInner);
    Scratch<qestl::SmartPtr> inner(kMostInner);
    Scratch<Operand*> named(kMostNamed);
    // The records packed are let go of at the end: until then no record
    // made meanwhile takes the place of one the references name.
    Scratch<qestl::SmartPtr> packedRecords(count);
    size_t packedCount = 0;
    size_t left = 0;
    for (size_t i = 0; i < count;) {
        // The stretch from i, packed as it is found. Its owner is the one
        // of its first record that has a source position: an instruction
        // without one is listed nowhere, its owner read by no one (the
        // pops after calls have none).
        qestl::SmartPtr owner;
        bool ownerKnown = false;
        PackedCode::Position last;
        PackedCode::Stretch stretch;
        size_t packed = 0;
        size_t labelCount = 0;
        size_t end = i;
        bool endedByRecord = false;
        for (; end < count; ++end) {
            cbircode& record = *code[end].as<cbircode>();
            if (record.owner || record.sourceNode) {
                if (!ownerKnown) owner = record.owner;
                else if (record.owner != owner) break;
                ownerKnown = true;
            }
            uint8_t* const at = bytes.room(stretch.bytes, PackedCode::kMostBytes);
            // Only a record held elsewhere may be named.
            const std::span<Reference> naming = record.referenceCount() > 1 ? references.to(record)
                                                                            : std::span<Reference>();
            const PackedCode::Position before = last;
            size_t names = 0;
            uint8_t* const packedEnd = naming.empty() || mayBeNamedWithin(record)
                                           ? PackedCode::packIfPackable(
                                                 record, 1 + static_cast<uint32_t>(naming.size()), at, last, names)
                                           : nullptr;
            if (packedEnd != nullptr) {
                const size_t length = static_cast<size_t>(packedEnd - at);
                if (PackedCode::besideBytes(stretch.innerCount, stretch.namedCount + names) > kMostBesideBytes ||
                    stretch.bytes + length > kMostPackedBytes) {
                    last = before;
                    break;
                }
                stretch.bytes += length;
                ++packed;
                Operand* const slots = record.operands.sideBySide(record.operandCount);
                for (uint32_t k = 0; names != 0 && k < record.operandCount; ++k)
                    if (slots[k].target) *named.room(stretch.namedCount++, 1) = &slots[k];
                if (!naming.empty()) {
                    *labels.room(labelCount, 1) = &record;
                    *labelAt.room(labelCount++, 1) = static_cast<uint32_t>(stretch.imageBytes);
                }
            } else if (PackedCode::staysInside(record)) {
                if (stretch.bytes == kMostPackedBytes ||
                    PackedCode::besideBytes(stretch.innerCount + 1, stretch.namedCount) > kMostBesideBytes)
                    break;
                *at = PackedCode::kInner;
                stretch.bytes += 1;
                *innerIndex.room(stretch.innerCount, 1) = end;
                *innerAt.room(stretch.innerCount, 1) = static_cast<uint32_t>(stretch.imageBytes);
                ++stretch.innerCount;
            } else {
                endedByRecord = true;
                break;
            }
            stretch.imageBytes += 4 + 12 * uint64_t{record.operandCount};
            stretch.lined += record.sourceNode ? 1 : 0;
        }
        if (packed >= kFewestPacked) {
            for (size_t k = 0; k < stretch.innerCount; ++k) *inner.room(k, 1) = std::move(code[innerIndex.items()[k]]);
            stretch.packed = bytes.items();
            stretch.count = end - i;
            stretch.inner = inner.items();
            stretch.innerAt = innerAt.items();
            stretch.named = named.items();
            qestl::SmartPtr made = adoptLive(new PackedCode(owner, stretch));
            // The operands the stretch took are found where they lie now.
            Operand* const moved = made.as<PackedCode>()->named();
            for (size_t k = 0; k < stretch.namedCount; ++k) {
                const cbircode* target = moved[k].target.as<cbircode>();
                if (!isPlainInstruction(*target)) continue;
                for (Reference& reference : references.to(*target))
                    if (reference.operand == named.items()[k]) reference.operand = &moved[k];
            }
            for (size_t k = 0; k < labelCount; ++k) {
                for (const Reference& reference : references.to(*labels.items()[k])) {
                    reference.operand->target = made;
                    reference.operand->displacement += static_cast<int32_t>(labelAt.items()[k]);
                }
            }
            for (size_t k = i; k < end; ++k)
                if (code[k]) *packedRecords.room(packedCount++, 1) = std::move(code[k]);
            code[left++] = std::move(made);
            i = end;
            continue;
        }
        // A stretch too short, and the record that ended it, stay records.
        for (const size_t stop = endedByRecord || end == i ? end + 1 : end; i < stop; ++i, ++left)
            if (left != i) code[left] = std::move(code[i]);
    }
    while (code.size() > left) code.popBack();
}

}  // namespace model
