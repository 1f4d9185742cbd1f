/*
 * Builds instruction records and their operands, and carries each operand from the model's links
 * to the value the image encodes. The factories create a record through makeInstruction, then fill
 * its operand slots directly or through the slot setters. resolveOperand runs before addresses
 * exist: it turns an imported target into a relocation-table reference and folds a constant object
 * into its value. fixupOperand runs once records are placed: it swaps a pending label for the
 * operand it links to, then rewrites a target into a system class id or an offset from the
 * record's end. codeSize sums encoded sizes, so it is only meaningful once operands are final.
 */
#include "codegen/instructions.h"

#include "diagnostics/diagnostics.h"
#include "model/builtin_types.h"
#include "model/model_context.h"
#include "model/opcodes.h"

namespace codegen {

using namespace model;

Operand makeRegisterOperand(int64_t number, IRObject* type) { return Operand(number, kRegister, dataTypeOfType(type)); }
Operand makeEaxOperand(IRObject* type) { return makeRegisterOperand(kEax, type); }
Operand makeEbxOperand(IRObject* type) { return makeRegisterOperand(kEbx, type); }
Operand makeEcxOperand(IRObject* type) { return makeRegisterOperand(kEcx, type); }
Operand makeEdxOperand(IRObject* type) { return makeRegisterOperand(kEdx, type); }

void setImmediateOperand(Operand& operand, int64_t value, uint8_t kind, IRObject* type) {
    operand = Operand(value, kind, dataTypeOfType(type));
}

// The primitive kind number is used as the data type as well, so only kinds that double as type
// codes give a typed zero.
Operand makeZeroOperand(uint32_t kind) { return Operand(0, kind, kind); }

Operand makeNilOperand() { return Operand(0, model::kOperandNone, model::kTypeObject); }

// Unlike the pair and triple setters, this one encodes the slot's value and kind, and it leaves
// operandCount untouched.
void setInstructionOperand(cbircode& instruction, size_t i, const Operand& operand) {
    Operand& slot = instruction.operands[i];
    slot = operand;
    slot.encodedKind = operand.kind;
    slot.encodeValue();
}

// The count is set from the position, not raised. A pair at slot 1 gives a count of 3 whatever the
// count was before. Slots are copied without being encoded.
void setOperandPair(cbircode& instruction, size_t i, const Operand& a, const Operand& b) {
    instruction.operands[i] = a;
    instruction.operands[i + 1] = b;
    instruction.operandCount = i + 2;
}

void setOperandTriple(cbircode& instruction, size_t i, const Operand& a, const Operand& b, const Operand& c) {
    instruction.operands[i] = a;
    instruction.operands[i + 1] = b;
    instruction.operands[i + 2] = c;
    instruction.operandCount = i + 3;
}

// The triple at slot 2 is what sets the count to 5.
void setFiveOperands(cbircode& instruction, const Operand& a, const Operand& b, const Operand& c, const Operand& d,
                     const Operand& e) {
    instruction.operands[0] = a;
    instruction.operands[1] = b;
    setOperandTriple(instruction, 2, c, d, e);
}

SmartPtr makeInstruction(uint32_t opcode, int count) { return adoptLive(new cbircode(opcode, count)); }

SmartPtr makeInstructionWithOperand(uint32_t opcode, const Operand& operand) {
    SmartPtr made = makeInstruction(opcode, 1);
    made.as<cbircode>()->operands[0] = operand;
    return made;
}

SmartPtr makeInstructionWithTwoOperands(uint32_t opcode, const Operand& a, const Operand& b) {
    SmartPtr made = makeInstruction(opcode, 2);
    made.as<cbircode>()->operands[0] = a;
    made.as<cbircode>()->operands[1] = b;
    return made;
}

// factories.def is expanded here into definitions, with kOp##name pasting the opcode, and in the
// header into declarations. One list therefore drives both.
#define ONE_OPERAND_FACTORY(function, name) \
    SmartPtr function(const Operand& operand) { return makeInstructionWithOperand(kOp##name, operand); }
#define NO_OPERAND_FACTORY(function, name) \
    SmartPtr function() { return makeInstruction(kOp##name, 0); }
#include "codegen/factories.def"
#undef ONE_OPERAND_FACTORY
#undef NO_OPERAND_FACTORY

// The first operand stays a pending label until fixupOperand copies the label's operand in through
// link().
SmartPtr makeCall(Operand* label) {
    Operand pending(0, kPendingLabel, 0);
    pending.linkTo(label);
    return makeInstructionWithTwoOperands(kOpCall, pending, Operand(0, kImmLong, kTypeLong));
}

SmartPtr makeCallInstance(const SmartPtr& object) {
    Operand reference;
    reference.setObjectRef(object, 0);
    return makeInstructionWithOperand(kOpCallInstance, reference);
}

SmartPtr makeRet(const NodeHandle& node) {
    SmartPtr made = makeInstruction(kOpRet, 0);
    made.as<cbircode>()->sourceNode = node;
    return made;
}

SmartPtr makeRetDelesp(const NodeHandle& node) {
    SmartPtr made = makeInstruction(kOpRetDelesp, 0);
    made.as<cbircode>()->sourceNode = node;
    return made;
}

SmartPtr makeInterrupt(int32_t number) { return makeInstructionWithOperand(kOpInterrupt, Operand(number, kImmInt, kTypeInt)); }

SmartPtr makeMapseh(const Operand& operand) {
    return makeInstructionWithTwoOperands(kOpMapseh, operand, Operand(0, kImmInt, kTypeInt));
}

SmartPtr makePushIntImmediate(int32_t value) { return makePush(Operand(value, kImmInt, kTypeInt)); }
SmartPtr makePushTypeId(int32_t id) { return makePush(Operand(id, kTypeId, kTypeType)); }
SmartPtr makePushRegister(int64_t number, IRObject* type) { return makePush(makeRegisterOperand(number, type)); }
SmartPtr makePopRegister(int64_t number, IRObject* type) {
    return makeInstructionWithOperand(kOpPop, makeRegisterOperand(number, type));
}
SmartPtr makeAllocesp(int64_t size) { return makeInstructionWithOperand(kOpAllocesp, Operand(size, kImmLong, kTypeLong)); }
SmartPtr makeChecketp(int64_t a, int64_t b) {
    return makeInstructionWithTwoOperands(kOpChecketp, Operand(a, kImmLong, kTypeLong), Operand(b, kImmLong, kTypeLong));
}
SmartPtr makeJex(int32_t mode, const Operand& operand) {
    return makeInstructionWithTwoOperands(kOpJex, Operand(mode, kImmInt, kTypeInt), operand);
}
SmartPtr makeMovEdxEax(IRObject* edxType, IRObject* eaxType) {
    return makeInstructionWithTwoOperands(kOpMov, makeEdxOperand(edxType), makeEaxOperand(eaxType));
}
SmartPtr makeJump(uint32_t opcode, int64_t value) { return makeInstructionWithOperand(opcode, Operand(value)); }

// The loop repeats only after a constant has been folded. The folded value is then resolved in
// turn, so a constant whose value targets another constant object is folded again.
bool resolveOperand(Operand& operand, ModelContext& context, bool keepAsTarget) {
    for (;;) {
        IRObject* target = nullptr;
        if (operand.target) {
            auto* record = operand.target.as<cbircode>();
            // The operand is replaced by a relocation entry keyed by the link name, with the
            // name's string resource and cached hash. A class record passes without a warning.
            if (record->imported) {
                // Only objects addressed through the relocation table can be
                // linked; the others still go through it, with a warning.
                target = static_cast<IRObject*>(record);
                if (record->opcode != kOpClassRecord) {
                    context.reportWarning(diag::UnsupportedLink, target->declarationNode.handle(), target->linkName());
                }
                const Operand nameOperand = context.stringResource(target->linkName().view());
                operand = context.relocationReference(target->linkName().view(), nameOperand, target->cachedHash());
            } else if (record->opcode == kOpObjectRecord) {
                target = static_cast<IRObject*>(record);
                // keepAsTarget keeps the object itself, for example where its address rather than
                // its value is needed.
                if (target->isConst() && target->hasConstantValue() && !keepAsTarget) {
                    operand = target->constantValue();
                    keepAsTarget = false;
                    continue;
                }
                setDataTypeFromValue(operand, target);
            }
        }
        // With no target, the operand resolves to itself. With a target, only the encoded kind is
        // copied here; its value is left for fixupOperand.
        if (!operand.target) operand.resolveAsItself();
        else operand.encodedKind = operand.kind;
        return true;
    }
}

bool fixupOperand(Operand& operand, uint32_t opcode, uint64_t base) {
    // Only one level of linking is taken: a copied operand that is itself a pending label gets
    // value 0, and its own link is ignored.
    if (Operand* label = operand.link()) {
        operand = *label;
        if (operand.kind == kPendingLabel) operand.value = 0;  // a link of its own is not followed
    }
    if (!operand.target) return true;
    auto* target = operand.target.as<cbircode>();
    // A class with a nonzero id is encoded by that id, its target is dropped, and the operand
    // counts as fixed even if the class was never placed.
    if (target->opcode == kOpClassRecord) {
        auto* klass = static_cast<IRObject*>(target);
        klass->checkUse(nullptr, NodeHandle());
        if (klass->id() != 0) {
            operand.kind = operand.encodedKind = kSystemClass;
            operand.setEncodedValue(static_cast<int32_t>(klass->id()));
            operand.target.reset();
            return true;
        }
    }
    // base is the end of the referring record. A target at 1024 with displacement 8, referred to
    // from a record ending at 496, encodes 1024 + 8 − 496 = 536. A target placed earlier gives a
    // negative offset.
    const bool placed = target->address() != model::kUnplaced;
    const int64_t offset =
        static_cast<int64_t>(target->address()) + operand.displacement - static_cast<int64_t>(base);
    operand.setEncodedValue(offset);
    // The checks run in order. A resource wins first. Then a call opcode makes even a function
    // target a code offset. Any other function gets a function offset. Everything else keeps a
    // library object offset or falls back to a code offset.
    uint32_t kind;
    if (target->opcode == kOpResource) kind = kResourceOffset;
    else if (opcode == kOpCall || opcode == kOpCallEqu || opcode == kOpCallNequ) kind = kCodeOffset;
    else if (target->isFunction()) kind = kFunctionOffset;
    else kind = operand.kind == kLibraryObjectOffset ? kLibraryObjectOffset : kCodeOffset;
    operand.kind = operand.encodedKind = kind;
    // The operand is rewritten even when the target is unplaced; only the result reports it.
    return placed;
}

// `to` is clamped to the list's size, and from >= to gives 0.
uint64_t codeSize(const qestl::SmartPtrVector& list, size_t from, size_t to) {
    uint64_t total = 0;
    for (size_t i = from; i < to && i < list.size(); ++i) total += list[i].as<cbircode>()->encodedSize();
    return total;
}

}  // namespace codegen
