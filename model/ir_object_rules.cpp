// The rules of an object: assignability, compound operators, constant
// values, locks, the use check and the operand form of a reference.
#include <cmath>
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "model/builtin_types.h"
#include "model/ir_object.h"
#include "model/model_context.h"
#include "model/opcodes.h"

namespace model {
namespace {

// Shorthand for isBuiltin, so the checks below read as tag tests on a possibly null object.
bool is(const IRObject* object, Builtin tag) { return isBuiltin(object, tag); }

bool isFloating(const IRObject* t) { return is(t, Builtin::Float) || is(t, Builtin::Double); }

// A null type fails rather than being read; ranks 1 through 7 pass, and rank 0 or 8 and above
// fail.
bool isSevenNumeric(const IRObject* t) { return t != nullptr && t->numericRank >= 1 && t->numericRank <= 7; }

// The template a class was made from: its origin, else its built-in template.
IRObject* templateOf(const IRObject* object) {
    // The origin wins when set; the built-in template is only a fallback, and the result may be
    // null, which callers check.
    const IRObject::Rare& rare = object->rare();
    return asObject(rare.templateOrigin ? rare.templateOrigin : rare.builtinTemplate);
}

}  // namespace

// The checks run in a fixed order and the first that decides wins. Null or Void is rejected. An
// instance target is replaced by its class. Identity, or equal positive built-in ids on
// non-templated types, is accepted. The implicit conversions come next, and the templated match
// comes last.
bool IRObject::canAssignTo(ModelContext* context, const qestl::SmartPtr& targetRef, bool implicit) {
    IRObject* target = asObject(targetRef);
    if (target == nullptr) return false;
    if (is(this, Builtin::Void) || is(target, Builtin::Void)) return false;
    if (target->isInstance()) return canAssignTo(context, qestl::SmartPtr(target->classRef()), implicit);
    if (target == this) return true;
    const bool thisTemplated = isTemplateInstance() || hasBuiltinTemplate();
    const bool targetTemplated = target->isTemplateInstance() || target->hasBuiltinTemplate();
    // The id must be at least 1, so two types both with id 0 are not matched by this rule.
    if (!thisTemplated && !targetTemplated && builtinClassId >= 1 && builtinClassId == target->builtinClassId)
        return true;
    if (implicit) {
        if (is(target, Builtin::Any) || is(target, Builtin::ObjectPtr) || is(target, Builtin::ObjectRef)) return true;
        if ((is(this, Builtin::Long) && is(target, Builtin::Pointer)) ||
            (is(this, Builtin::Pointer) && is(target, Builtin::Long)))
            return true;
        if (isEnum() && isSevenNumeric(target)) return true;
        // Nil's answer is final: it reaches any target that is neither Bool nor numeric, and it
        // never goes on to the template check.
        if (is(this, Builtin::Nil)) return !is(target, Builtin::Bool) && target->numericRank < 1;
        // Any pair of numeric types passes in either direction, narrowing included, e.g. Double to
        // Byte.
        if (numericRank >= 1 && target->numericRank >= 1) return true;
    }
    if (thisTemplated) {
        IRObject* origin = templateOf(this);
        IRObject* targetOrigin = targetTemplated ? templateOf(target) : target;
        if (origin == nullptr || targetOrigin == nullptr) return false;
        // Nested checks pass implicit as false, so a template over Int does not assign to the same
        // template over Long even though Int to Long passes implicitly.
        if (!origin->canAssignTo(context, qestl::SmartPtr(targetOrigin), false)) return false;
        if (templateArguments.size() != target->templateArguments.size()) return false;
        for (size_t i = 0; i < templateArguments.size(); ++i) {
            IRObject* mine = templateArguments[i].objectPtr();
            if (mine == nullptr || !mine->canAssignTo(context, target->templateArguments[i].object, false))
                return false;
        }
        return true;
    }
    // Reached, for example, by a non-templated source facing a templated target.
    return false;
}

bool convertible(ModelContext* context, IRObject* from, const qestl::SmartPtr& to, bool implicit) {
    return from != nullptr && from->canAssignTo(context, to, implicit);
}

// Decides by operator code whether a compound assignment with right as the right-hand type may
// apply to this type. Any code outside the listed groups is refused.
bool IRObject::assignOperatorAllowed(ModelContext* context, uint32_t code, const qestl::SmartPtr& rightRef) {
    IRObject* right = asObject(rightRef);
    const bool leftNumeric = numericRank >= 1;
    const bool rightNumeric = right != nullptr && right->numericRank >= 1;
    switch (code) {
    case 101: case 102: case 103: case 104:
        // Only the left type is checked in this group, so any right type, even null, is accepted.
        return leftNumeric && !isFloating(this);
    case 106:
        if ((is(this, Builtin::Long) && is(right, Builtin::Pointer)) ||
            (is(this, Builtin::Pointer) && is(right, Builtin::Long)))
            return true;
        if (leftNumeric) return rightNumeric || (right != nullptr && right->isEnum());
        if (is(this, Builtin::Bool)) return is(right, Builtin::Bool);
        // Other left types fall back to implicit assignability of right to this, which a null
        // right fails.
        return convertible(context, right, qestl::SmartPtr(this), true);
    case 113: case 114: case 119: case 120: case 121: case 122:
        return leftNumeric && rightNumeric && !isFloating(this) && !isFloating(right);
    case 115: case 116: case 117: case 118:
        // Unlike the groups above, floating types are allowed on either side.
        return leftNumeric && rightNumeric;
    default:
        return false;
    }
}

// Stores the immediate once, converted toward valueType. A Float or Double immediate becomes the
// integer kind of an Int, Byte, Char, Short or Long type. An integral or Float immediate widens
// for Double, and an integral or Double one narrows for Float. Any other pairing keeps the
// immediate as given.
void IRObject::setConstantValue(const Operand& value, bool constant_) {
    noteWrite();
    // Once constantComputed is set, later values are ignored and only the const flag changes;
    // setValueRecord clears it to let a new value in.
    if (!constantComputed) {
        Operand& held = constant.edit();
        held = value;
        IRObject* t = asObject(valueType());
        const bool fromFloat = value.kind == kImmFloat;
        const bool fromDouble = value.kind == kImmDouble;
        double real = 0;
        if (fromFloat) {
            float f;
            // A Float immediate holds its bit pattern in the low 32 bits of value.
            const uint32_t bits = static_cast<uint32_t>(value.value);
            std::memcpy(&f, &bits, 4);
            real = f;
        } else if (fromDouble) {
            std::memcpy(&real, &value.value, 8);
        }
        auto integer = [&](uint32_t kind, int64_t converted) {
            held.kind = kind;
            held.value = converted;
        };
        const bool floating = fromFloat || fromDouble;
        const bool integral = value.kind >= kImmByte && value.kind <= kImmLong;
        // Conversions of an out-of-range value saturate instead of invoking
        // undefined behaviour; in range they truncate as a cast does.
        const double clamped = std::isnan(real) ? 0 : std::fmax(-9.2233720368547758e18, std::fmin(real, 9.2233720368547748e18));
        const int64_t truncated = static_cast<int64_t>(clamped);
        if (floating && is(t, Builtin::Int)) {
            // Narrowing goes through the unsigned type, so it wraps. For example, -1.5 gives -1
            // for an Int, 300.0 gives 300 and then 44 for a Byte, and 200.0 gives -56 for a Char.
            integer(kImmInt, static_cast<int32_t>(static_cast<uint32_t>(truncated)));
        } else if (floating && is(t, Builtin::Byte)) {
            integer(kImmByte, static_cast<uint8_t>(truncated));
        } else if (floating && is(t, Builtin::Char)) {
            integer(kImmChar, static_cast<int8_t>(static_cast<uint8_t>(truncated)));
        } else if (floating && is(t, Builtin::Short)) {
            integer(kImmShort, static_cast<int16_t>(static_cast<uint16_t>(truncated)));
        } else if (floating && is(t, Builtin::Long)) {
            integer(kImmLong, truncated);
        } else if (is(t, Builtin::Double) && (fromFloat || integral)) {
            const double d = fromFloat ? real : static_cast<double>(value.value);
            held.kind = kImmDouble;
            std::memcpy(&held.value, &d, 8);
        } else if (is(t, Builtin::Float) && (fromDouble || integral)) {
            const float f = fromDouble ? static_cast<float>(real) : static_cast<float>(value.value);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            held.kind = kImmFloat;
            held.value = bits;
        }
        flagsB |= kFlagHasConstant;
        constantComputed = 1;
    }
    setConst(constant_);
}

// Overwrites the held operand unconditionally and clears constantComputed, so the next
// setConstantValue converts and replaces it.
void IRObject::setValueRecord(const Operand& value) {
    noteWrite();
    constant.edit() = value;
    flagsB |= kFlagHasConstant | kFlagValueRecord;
    constantComputed = 0;
}

// The first request makes one lock instruction for the mode, appends it to the context's third
// list and keeps its operand. Later requests reuse that operand, so a read after a write lock gets
// the write lock's operand. A plain request against a non-plain lock, or the reverse, yields an
// error operand.
Operand IRObject::lockInstruction(ModelContext& context, uint32_t mode, const NodeHandle&) {
    const uint32_t lockMode = rare().lockMode;
    if (lockMode == kLockNone) {
        const uint32_t code = mode == kLockRead ? kOpLockread : mode == kLockWrite ? kOpLockwrite : kOpLock;
        qestl::SmartPtr instruction = adoptLive(new cbircode(code, 1));
        context.appendToThirdList(instruction);
        Rare& fields = editRare();
        fields.lockOperand.setObjectRef(instruction, 0);
        fields.lockMode = mode;
    } else if ((lockMode == kLockPlain) != (mode == kLockPlain)) {
        return Operand::error(0);
    }
    return rare().lockOperand;
}

void IRObject::checkUse(ModelContext* context, const NodeHandle& node) {
    noteWrite();
    flagsA |= kFlagUsed;
    // Counts as assigned only when the assigned flag is set and the unassigned flag is not.
    const bool assigned = (flagsB & kFlagAssigned) != 0 && (flagsC & kFlagUnassigned) == 0;
    // Returns early when nothing would be reported or forwarded. That means no context, or an
    // assigned value that is not may-nil, and in either case no owner result and no class field.
    if ((context == nullptr || (assigned && (modifiers & kModMayNil) == 0)) && !ownerResult.made() && !classField)
        return;
    checkUseFurther(context, node, assigned);
}

void IRObject::checkUseFurther(ModelContext* context, const NodeHandle& node, bool assigned) {
    if (context != nullptr && !assigned) {
        const NodeHandle at = node ? node : declarationNode.handle();
        // A set unassigned flag raises the error; otherwise only a warning is given. Either one is
        // placed at the given node, or at the declaration when no node is given.
        if ((flagsC & kFlagUnassigned) == 0) context->reportWarning(diag::MaybeUnassigned, at);
        else context->reportError(diag::Uninitialized, at);
    }
    if (ownerResult.made()) ownerResult.checkUse(context, node);
    // This warning uses the given node as is, without the declaration fallback.
    if (context != nullptr && (modifiers & kModMayNil)) context->reportWarning(diag::MaybeNilptr, node);
    if (IRObject* field = asObject(classField)) field->checkUse(context, node);
}

// Writes a 12-byte record, a little-endian 32-bit head followed by a 64-bit value, and returns its
// size. The head holds the array depth in bits 0 to 7, kind's low byte in bits 8 to 15 and the
// flag bits from bit 16. Bit 1 is const, bit 2 is static, and bit 0, set below, marks the value as
// a type id.
uint32_t IRObject::writeTypeOperand(qestl::ByteWriter& out, uint64_t base, uint8_t flags, bool useValueType) {
    uint8_t depth = 0;
    uint8_t bits = flags | (isConst() ? 2 : 0) | (isStatic() ? 4 : 0);
    qestl::SmartPtr held = useValueType ? valueType() : qestl::SmartPtr(this);
    IRObject* t = asObject(held);
    // Array layers are peeled down to the element type, e.g. an array of arrays of Int gives depth
    // 2 and type Int.
    while (t != nullptr && t->isArray()) {
        ++depth;
        held = t->valueType();
        t = asObject(held);
    }
    // Written as the types they stand for, by those types' fixed ids.
    uint32_t standsFor = 0;
    if (is(t, Builtin::ObjectPtr) || is(t, Builtin::ObjectRef)) standsFor = kAnyTypeId;
    else if (is(t, Builtin::Pointer)) standsFor = kLongTypeId;
    uint64_t value = 0;
    if (standsFor != 0) {
        bits |= 1;
        value = standsFor;
    } else if (t == nullptr) {
        bits |= 1;
    } else if (t->id() != 0) {
        bits |= 1;
        value = t->id();
    } else {
        // A type without an id is written as its address relative to base, with bit 0 left as the
        // caller's flags had it.
        value = t->address() - base;
    }
    // One piece: a catalogue method's record holds one such field per
    // parameter, some two thousand at every start.
    const uint32_t head = static_cast<uint32_t>(depth) | (static_cast<uint32_t>(kind & 0xFF) << 8) |
                          (static_cast<uint32_t>(bits) << 16);
    out.made(12, [&](uint8_t* at) {
        qestl::storeU32LE(at, head);
        qestl::storeU64LE(at + 4, value);
    });
    return 12;
}

}  // namespace model
