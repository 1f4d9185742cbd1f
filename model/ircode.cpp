/*
 * Implements the instruction record's out-of-line work: copying one record into another, recording
 * where it came from, tearing it down with detach, and resolving, encoding and fixing up its
 * operands. Resolving and encoding forward to the inline versions in the header, which call
 * resolveNamedOperands and fixUpOperands only when some operand names another record or label.
 * Factory functions build two fixed instructions, and internalFault ends the process on an
 * internal error.
 */
#include "model/ircode.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "model/model_context.h"
#include "model/opcodes.h"

namespace model {

// The owner and the other flags are not copied and keep their defaults.
cbircode::cbircode(const cbircode& other)
    : cbSmartCore(other),
      opcode(other.opcode),
      keepFirstOperand(other.keepFirstOperand),
      operandCount(other.operandCount),
      codeAddress(other.codeAddress),
      sourceNode(other.sourceNode) {
    operands.copyFrom(other.operands);
}

cbircode::~cbircode() {
    owner.reset();
    sourceNode.reset();
    // The slots release their targets as they go.
}

// noteWrite marks a lent record written so it is given back; resolvedOnce is cleared so resolution
// runs again on the copied operands.
void cbircode::copyFrom(const cbircode& other) {
    if (this == &other) return;
    noteWrite();
    opcode = other.opcode;
    operands.copyFrom(other.operands);
    sourceNode = other.sourceNode;
    keepFirstOperand = other.keepFirstOperand;
    operandCount = other.operandCount;
    codeAddress = other.codeAddress;
    resolvedOnce = 0;
}

void cbircode::setSource(const qestl::SmartPtr& ownerRef, const NodeHandle& node) {
    noteWrite();
    sourceNode = NodeHandle(node);
    owner = ownerRef;
}

void cbircode::setSource(const qestl::SmartPtr& ownerRef, const SourcePlace& place) {
    noteWrite();
    sourceNode = place;
    owner = ownerRef;
}

void cbircode::detach() {
    // A kept record is lent to every compilation, so no teardown may take it apart.
    if (kept) return;
    // Slots never made hold nothing to release.
    const uint64_t used = operandCount < operands.capacity() ? operandCount : operands.capacity();
    for (uint64_t i = 0; i < used; ++i) {
        Operand& operand = operands[i];
        // The target is held past the slot's reset, so detaching it cannot free it midway, and a
        // cycle back to this slot finds the slot empty.
        qestl::SmartPtr held = operand.target;
        operand.target.reset();
        operand.displacement = operand.value = 0;
        operand.valueEncoded = 0;
        operand.kind = operand.encodedKind = operand.dataType = 0;
        if (held) static_cast<cbSmartCore*>(held.get())->detach();
    }
    // Clears the node's children and operands, breaking any cycle back through the tree.
    if (const NodeHandle& node = sourceNode.node()) {
        node->clearChildren();
        node->operands.clear();
    }
    sourceNode.reset();
    detachObjectRef(owner);
}

bool cbircode::resolveOperands(ModelContext& context) { return resolveInstruction(context); }

// Apart from resolveInstruction, whose common case then calls nothing.
bool cbircode::resolveNamedOperands(ModelContext& context, uint64_t first, uint64_t count) {
    bool resolved = true;
    Operand* const slots = operands.sideBySide(count);
    // Every operand is visited even after one fails; only the first may keep its operand, when
    // keepFirstOperand is set.
    for (uint64_t i = first; i < count; ++i) {
        // Most operands name nothing: a call to the context for each cost
        // more than resolving them here.
        Operand& operand = slots != nullptr ? slots[i] : operands[i];
        if (!operand.target) operand.resolveAsItself();
        else resolved = context.resolveOperand(operand, i == 0 && keepFirstOperand != 0) && resolved;
    }
    return resolved;
}

uint32_t cbircode::writeTypeOperand(qestl::ByteWriter& out, uint64_t, uint8_t flags, bool) {
    out.u32le(static_cast<uint32_t>(flags) << 16);
    out.u64le(0);
    // Twelve bytes: the four-byte word, then eight zero bytes.
    return 12;
}

uint64_t cbircode::encode(ModelContext& context, qestl::ByteWriter& out, void*, uint64_t position) {
    return encodeInstruction(context, out, position);
}

// Offsets count from the record's end.
void cbircode::fixUpOperands(ModelContext& context, uint64_t position) {
    // For a record of two operands at 100, the size is 4 + 24 = 28, so offsets count from 128.
    const uint64_t end = position + encodedSize();
    for (uint64_t i = 0; i < operandCount; ++i) {
        Operand& operand = operands[i];
        if (operand.refersElsewhere()) context.fixupOperand(operand, opcode, end);
    }
}

void cbircode::unresolvedOperandFault(uint64_t index) const {
    internalFault("internal error: unresolved operand %" PRIu64 " of opcode %" PRIu32, index, opcode);
}

void detachObjectRef(qestl::SmartPtr& field) {
    if (!field) return;
    // The field is emptied before detach runs, so a detach that reaches back to it finds nothing;
    // the hold keeps the object alive meanwhile.
    qestl::SmartPtr hold = field;
    field.reset();
    static_cast<cbSmartCore*>(hold.get())->detach();
}

qestl::SmartPtr makeCheckEspInstruction(int64_t value) {
    auto* record = new cbircode(kOpCheckesp, 1);
    record->operands[0] = Operand(value, kImmLong, kTypeLong);
    return adoptLive(record);
}

qestl::SmartPtr makeInterfaceInstruction() { return adoptLive(new cbircode(kOpInterface, 2)); }

// Output is flushed before abort, which does not flush standard output itself.
void internalFault(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
    std::abort();
}

}  // namespace model
