/*
 * FunctionObject adds a parameter list and exception bookkeeping to IRObject. Its link name ends
 * in the parameter types in parentheses, which sets overloads apart. addParameter checks names for
 * repeats and then extends that link name in place. The exception data (throws set, catch scopes,
 * throwsAll and catchesAll) is made only on first edit. coversException counts each use of a
 * listed throw, and warnUnusedThrows reports the entries still at zero. Library records write
 * parameters and throws and read them back in the same order. TemplateFunctionObject keeps its
 * pieces in a singly linked list.
 */
#include "model/function_object.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "foundation/text_map.h"
#include "model/builtin_types.h"
#include "model/class_object.h"
#include "model/library_io.h"
#include "model/model_context.h"

namespace model {
namespace {

// Both empty, or the same type.
bool sameTypeRefs(const qestl::SmartPtr& a, const qestl::SmartPtr& b) {
    // Two empty references are equal, and one empty and one set are not.
    if (!a || !b) return !a && !b;
    return asObject(a)->sameType(asObject(b));
}

void appendThrowLine(qestl::qestringA& text, int number, const IRObject& klass) {
    appendDiagnostic(text, diag::ListedThrow, number, klass.name, klass.linkName());
}

}  // namespace

FunctionObject::FunctionObject() { kind = kKindFunction; }
FunctionObject::~FunctionObject() = default;

qestl::SmartPtr makeFunction(std::string_view name, const qestl::SmartPtr& returnType) {
    // The object is adopted before it is filled in. The link name is built last, so it holds the
    // name and return type.
    auto* made = new FunctionObject();
    qestl::SmartPtr ref = adoptLive(made);
    made->name.assign(name.data(), name.size());
    made->type = returnType;
    made->buildLinkName();
    return ref;
}

void FunctionObject::detach() {
    // A kept object is left whole.
    if (kept) return;
    // The parameters are moved out before the base detach and are detached only after it and the
    // operands.
    decltype(parameters) taken;
    taken.swap(parameters);
    IRObject::detach();
    // The jump to the body's first instruction, which names the function as
    // its owner: a body that failed leaves that instruction in no code list
    // that would detach it.
    for (uint64_t i = 0; i < operandCount && i < static_cast<uint64_t>(kMaxOperands); ++i) operands[i].releaseObject();
    // Only operands below both operandCount and kMaxOperands are released.
    for (qestl::SmartPtr& parameterRef : taken)
        if (parameterRef) parameterRef.as<cbSmartCore>()->detach();
}

bool FunctionObject::isConstructor() const {
    IRObject* holder = ownerObject();
    // A constructor is non-static and named like its owner; a function with no owner is never one.
    return !isStatic() && holder != nullptr && qestl::sameText(holder->name.view(), name.view());
}

qestl::SmartPtr FunctionObject::parameter(uint64_t i) const {
    // An index past the list gives an empty reference.
    return i < parameters.size() ? parameters[i] : qestl::SmartPtr();
}

// The Method type, reached through the Class type that heads the table of
// built-in types: every class's type is the Class type, and the return type
// (void when none) or the owner leads to a class.
qestl::SmartPtr FunctionObject::valueType() const {
    for (IRObject* near : {asObject(type), ownerObject()}) {
        // The walk follows type links at most 64 steps from each start, so a cycle of types ends.
        // A Class type without a built-in table ends that start's walk, and the next start is
        // tried.
        for (int step = 0; near != nullptr && step < 64; ++step) {
            if (isBuiltin(near, Builtin::Class)) {
                const ClassObject* classType = asClass(near);
                const BuiltinTypes* table = classType ? classType->rareClass().builtinTable : nullptr;
                if (table != nullptr) return table->methodType;
                break;
            }
            near = asObject(near->type);
        }
    }
    return {};
}

// Returns 0 when the name, the parameter count or any parameter's type differs. It returns -2 when
// the other function throws something this one does not list, 1 when the return types match, and
// -1 otherwise. With equal parameters, other throwing {A, B} and this throwing {A} gives -2. The
// throws check runs only when the other object is a FunctionObject.
int32_t FunctionObject::sameSignature(const IRObject& otherObject) const {
    if (!(name == otherObject.name)) return 0;
    if (parameterCount() != otherObject.parameterCount()) return 0;
    for (uint64_t i = 0; i < parameterCount(); ++i) {
        IRObject* mine = asObject(parameter(i));
        IRObject* theirs = asObject(otherObject.parameter(i));
        if (!sameTypeRefs(mine ? mine->valueType() : qestl::SmartPtr(), theirs ? theirs->valueType() : qestl::SmartPtr()))
            return 0;
    }
    const auto* other = dynamic_cast<const FunctionObject*>(&otherObject);
    if (other != nullptr) {
        // A larger set cannot be contained in this one, so it fails before the lookups.
        if (other->throwsSet().size() > throwsSet().size()) return -2;
        for (const ObjectStateMap::Entry& entry : other->throwsSet())
            if (!throwsSet().contains(asObject(entry.object))) return -2;
    }
    return sameTypeRefs(returnType(), otherObject.returnType()) ? 1 : -1;
}

// The text is the base name, then the parameter types comma-separated in parentheses:
// "base(T1,T2)". A parameter without a type leaves an empty slot, as in "base(T1,)".
void FunctionObject::buildLinkName() {
    LinkNameText room;
    qestl::qestringA& text = room.text();
    writeLinkName(text);
    text.append("(");
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i) text.append(",");
        IRObject* parameterObject = asObject(parameters[i]);
        if (IRObject* t = parameterObject ? asObject(parameterObject->valueType()) : nullptr)
            text.append(t->linkName());
    }
    text.append(")");
    takeLinkName(text);
}

bool FunctionObject::addParameter(const qestl::SmartPtr& parameterRef, ParameterNames* names) {
    noteWrite();
    // A refused parameter leaves the link name as it was.
    if (!appendParameter(parameterRef, names)) return false;
    // Overloads differ only here: the link name names every parameter type
    // as soon as the parameter is known.
    linkLastParameter();
    return true;
}

// A null reference or a repeated name is refused and nothing is appended. An unnamed parameter is
// named after its index, so the third becomes "$UNUSED_PARAM_2", and setName rebuilds that
// parameter's own link name.
bool FunctionObject::appendParameter(const qestl::SmartPtr& parameterRef, ParameterNames* names) {
    noteWrite();
    IRObject* added = asObject(parameterRef);
    if (added == nullptr) return false;
    if (!added->name.empty()) {
        if (repeatsParameterName(added->name.view(), names)) return false;
    } else {
        added->setName(qestl::qestringA::format("$UNUSED_PARAM_%d", static_cast<int>(parameters.size())).view());
    }
    parameters.pushBack(parameterRef);
    return true;
}

namespace {

// Below this many parameters a scan costs less than the set.
constexpr size_t kScannedParameters = 16;

}  // namespace

bool FunctionObject::repeatsParameterName(std::string_view name, ParameterNames* names) const {
    // Below 16 parameters, or without a names cache, the existing names are scanned directly.
    if (parameters.size() < kScannedParameters || names == nullptr) {
        for (const qestl::SmartPtr& existing : parameters) {
            IRObject* other = asObject(existing);
            if (other && !other->name.empty() && other->name.view() == name) return true;
        }
        return false;
    }
    return names->repeats(*this, name);
}

bool ParameterNames::repeats(const FunctionObject& function, std::string_view name) {
    // The set is rebuilt when it was made for another function, or when the parameter count is not
    // the one the last successful check expected.
    if (function_ != function.serial() || count_ != function.parameters.size()) {
        function_ = function.serial();
        names_.clear();
        for (const qestl::SmartPtr& existing : function.parameters) {
            IRObject* other = asObject(existing);
            if (other && !other->name.empty()) names_.emplace(other->name.view());
        }
    }
    // The set is also what the next parameter is checked against.
    if (!names_.emplace(name).second) return true;
    // A name that passed is appended next, so the count expected at the next call is one more than
    // now.
    count_ = function.parameters.size() + 1;
    return false;
}

// Naming every parameter again for each one added made a method of k
// parameters cost k^2: when the part before the parameter list is what it
// was, the new type is appended to the list in place.
void FunctionObject::linkLastParameter() {
    noteWrite();
    const size_t count = parameters.size();
    // Both texts are made on the stack: the part before the list, built
    // into the name and moved out again, and the piece appended, each a text
    // of its own, took allocations for every parameter of every method.
    LinkNameText baseRoom;
    qestl::qestringA& base = baseRoom.text();
    // The first parameter needs no base: with one parameter, extend is false and the whole name is
    // rebuilt.
    if (count > 1) writeLinkName(base);
    const size_t length = linkName_.length();
    // The link name must still be the base followed by "(" and ending in ")". Then "base(T1)" with
    // a second parameter of type T2 becomes "base(T1,T2)" by replacing only the final ")".
    const bool extend = count > 1 && length > base.length() + 1 &&
                        linkName_.view().substr(0, base.length()) == base.view() && linkName_[base.length()] == '(' &&
                        linkName_[length - 1] == ')';
    if (!extend) {
        buildLinkName();
        return;
    }
    // The in-place edit does not pass through takeLinkName, so the deferred mark is cleared here.
    linkNameDeferred = 0;
    LinkNameText pieceRoom;
    qestl::qestringA& piece = pieceRoom.text();
    piece.append(",");
    IRObject* added = asObject(parameters[count - 1]);
    if (IRObject* t = added ? asObject(added->valueType()) : nullptr) piece.append(t->linkName());
    piece.append(")");
    linkName_.replace(length - 1, 1, piece.c_str(), piece.length());
}

// Returns false for a null or an already listed class; new entries start with a use count of 0.
// The built-in Exception class sets throwsAll even when already listed.
bool FunctionObject::addThrows(const qestl::SmartPtr& thrown) {
    noteWrite();
    IRObject* klass = asObject(thrown);
    if (klass == nullptr) return false;
    Exceptions& own = exceptions.edit();
    if (isBuiltin(klass->classRef(), Builtin::Exception)) own.throwsAll = 1;
    if (own.throwsSet.contains(klass)) return false;
    own.throwsSet.set(thrown, 0);
    return true;
}

// Entries are compared position by position, so the same throws in another order compare unequal.
// Catch scopes compare by pointer, element by element.
bool FunctionObject::Exceptions::operator==(const Exceptions& other) const {
    if (catchesAll != other.catchesAll || throwsAll != other.throwsAll) return false;
    if (throwsSet.size() != other.throwsSet.size()) return false;
    for (size_t i = 0; i < throwsSet.size(); ++i) {
        const ObjectStateMap::Entry& mine = throwsSet.begin()[i];
        const ObjectStateMap::Entry& theirs = other.throwsSet.begin()[i];
        if (mine.object.get() != theirs.object.get() || mine.serial != theirs.serial || mine.value != theirs.value)
            return false;
    }
    if (scopes.size() != other.scopes.size()) return false;
    for (size_t i = 0; i < scopes.size(); ++i) {
        const qestl::qevector<qestl::SmartPtr>& mine = scopes[i];
        const qestl::qevector<qestl::SmartPtr>& theirs = other.scopes[i];
        if (mine.size() != theirs.size()) return false;
        for (size_t j = 0; j < mine.size(); ++j)
            if (mine[j].get() != theirs[j].get()) return false;
    }
    return true;
}

void FunctionObject::noteCaught(const qestl::SmartPtr& caught) {
    noteWrite();
    // A catch goes only into the innermost (last) scope; with none open, or a null class, nothing
    // is recorded.
    if (!hasCatchScope() || !caught) return;
    Exceptions& own = exceptions.edit();
    own.scopes.back().pushBack(caught);
    if (isBuiltin(asObject(caught), Builtin::Exception)) own.catchesAll = 1;
}

// The innermost catch scope is checked first, by exact pointer or catchesAll. Next comes an exact
// entry of the throws set, whose use count goes up. Last, throwsAll covers anything and counts the
// use on the first built-in Exception entry. When no catch scope is open, a catch-all elsewhere is
// not consulted.
bool FunctionObject::coversException(const IRObject* thrown) {
    // A function that neither throws nor catches has nothing made.
    if (!exceptions.made()) return false;
    Exceptions& own = exceptions.edit();
    if (!own.scopes.empty()) {
        for (const qestl::SmartPtr& caught : own.scopes.back())
            if (caught.get() == thrown) return true;
        if (own.catchesAll) return true;
    }
    if (ObjectStateMap::Entry* entry = own.throwsSet.find(thrown)) {
        noteWrite();
        ++entry->value;
        return true;
    }
    if (own.throwsAll) {
        for (ObjectStateMap::Entry& entry : own.throwsSet) {
            if (!isBuiltin(asObject(entry.object), Builtin::Exception)) continue;
            noteWrite();
            ++entry.value;
            break;
        }
        return true;
    }
    return false;
}

void FunctionObject::describeParameters(qestl::qestringA& text) const {
    // Numbering starts at 1 and stops at the first parameter without a type.
    int number = 0;
    for (const qestl::SmartPtr& parameterRef : parameters) {
        IRObject* parameterObject = asObject(parameterRef);
        IRObject* t = parameterObject ? asObject(parameterObject->valueType()) : nullptr;
        if (t == nullptr) break;
        appendDiagnostic(text, diag::ArgumentCandidate, ++number, parameterObject->name, t->name);
    }
}

void FunctionObject::describeThrows(qestl::qestringA& text) const {
    int number = 0;
    for (const ObjectStateMap::Entry& entry : throwsSet()) {
        appendThrowLine(text, ++number, *asObject(entry.object));
    }
}

void FunctionObject::warnUnusedThrows(ModelContext& context) {
    // An override is not warned about; the listing holds every throw whose count coversException
    // never raised.
    if (isOverride()) return;
    qestl::qestringA listing;
    int number = 0;
    for (const ObjectStateMap::Entry& entry : throwsSet()) {
        if (entry.value == 0) appendThrowLine(listing, ++number, *asObject(entry.object));
    }
    if (number > 0) context.reportWarning(diag::UnusedThrows, declarationNode.handle(), listing);
}

// Writes a 12-byte header: a u32 head and a u64 value. The head holds the array depth in bits 0-7,
// the kind in 8-15, the flags in 16-23 and the parameter count's low byte in 24-31. The flag bits
// mean: 1 type by id or missing, 2 const, 4 static, 8 not-nil, 16 override, 32 abstract, 64
// constructor, 128 throws. Parameters follow, then when bit 128 is set a u32 count and each thrown
// class. Returns the bytes written.
uint32_t FunctionObject::writeTypeOperand(qestl::ByteWriter& out, uint64_t base, uint8_t callerFlags, bool) {
    uint8_t depth = 0;
    qestl::SmartPtr held = type;
    IRObject* t = asObject(held);
    // Array levels are peeled off and counted: an array of arrays of T gives depth 2 and writes T.
    while (t != nullptr && t->isArray()) {
        ++depth;
        held = t->valueType();
        t = asObject(held);
    }
    uint8_t flags = callerFlags;
    if (t == nullptr || t->id() != 0 || (t->flagsB & kFlagByBuiltinId)) flags |= 1;
    if (isConst()) flags |= 2;
    if (isStatic()) flags |= 4;
    if (isNotNilptr()) flags |= 8;
    if (isOverride()) flags |= 16;
    if (isAbstractMethod()) flags |= 32;
    if (isConstructor()) flags |= 64;
    if (!throwsSet().empty()) flags |= 128;
    uint64_t value = 0;
    // The value is the type's id when nonzero, else its address less base, or 0 when it is
    // unplaced.
    if (t != nullptr) value = t->id() != 0 ? t->id() : (t->address() == kUnplaced ? 0 : t->address() - base);
    const uint32_t head = depth | ((kind & 0xFFu) << 8) | (static_cast<uint32_t>(flags) << 16) |
                          ((static_cast<uint32_t>(parameters.size()) & 0xFF) << 24);
    out.made(12, [&](uint8_t* at) {
        qestl::storeU32LE(at, head);
        qestl::storeU64LE(at + 4, value);
    });
    uint32_t written = 12;
    for (const qestl::SmartPtr& parameterRef : parameters) {
        if (IRObject* parameterObject = asObject(parameterRef)) {
            written += parameterObject->writeTypeOperand(out, base, 0, true);
        } else {
            // A missing parameter writes a header with only flag bit 1 and a zero value, so the
            // layout keeps one 12-byte slot per parameter.
            out.u32le(1u << 16);
            out.u64le(0);
            written += 12;
        }
    }
    if (flags & 128) {
        out.u32le(static_cast<uint32_t>(throwsSet().size()));
        written += 4;
        for (const ObjectStateMap::Entry& entry : throwsSet())
            written += asObject(entry.object)->writeTypeOperand(out, base, 0, false);
    }
    return written;
}

bool FunctionObject::writeToLibrary(LibraryWriter& w) {
    // Layout after the base record: a u32 parameter count and the references, a u32 throws count
    // and the references, then one byte for throwsAll.
    if (!IRObject::writeToLibrary(w)) return false;
    w.out.u32le(static_cast<uint32_t>(parameters.size()));
    for (const qestl::SmartPtr& parameterRef : parameters)
        if (!w.writeObjectRef(parameterRef)) return false;
    // In the order of the identities: a library written again after loading
    // this one lists them as the first did (loaded classes get new serials).
    std::vector<const ObjectStateMap::Entry*> thrown;
    for (const ObjectStateMap::Entry& entry : throwsSet()) thrown.push_back(&entry);
    std::sort(thrown.begin(), thrown.end(), [](const ObjectStateMap::Entry* a, const ObjectStateMap::Entry* b) {
        return asObject(a->object)->identity() < asObject(b->object)->identity();
    });
    w.out.u32le(static_cast<uint32_t>(thrown.size()));
    for (const ObjectStateMap::Entry* entry : thrown)
        if (!w.writeObjectRef(entry->object)) return false;
    w.out.u8(exceptions.get().throwsAll ? 1 : 0);
    return true;
}

bool FunctionObject::readFromLibrary(uint32_t recordKind, LibraryReader& r) {
    if (!IRObject::readFromLibrary(recordKind, r)) return false;
    // Each reference takes at least one byte: a count that the bytes
    // left cannot hold is refused before it sizes anything.
    const uint32_t count = r.in.u32le();
    if (!r.in.ok() || !r.in.fitsRemaining(count, 1)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        qestl::SmartPtr parameterRef;
        if (!r.readObjectRef(parameterRef)) return false;
        parameters.pushBack(parameterRef);
    }
    const uint32_t thrown = r.in.u32le();
    if (!r.in.ok() || !r.in.fitsRemaining(thrown, 1)) return false;
    for (uint32_t i = 0; i < thrown; ++i) {
        qestl::SmartPtr klass;
        // An empty exception reference is refused as well as an unreadable one.
        if (!r.readObjectRef(klass) || !klass) return false;
        exceptions.edit().throwsSet.set(klass, 0);
    }
    // The throwsAll byte is read only when bytes remain.
    if (r.in.remaining() > 0 && r.in.u8() != 0) exceptions.edit().throwsAll = 1;
    return true;
}

}  // namespace model

namespace model {

// lastLink_ points at the last piece's next field, or at firstPiece_ when empty, so appending
// takes no walk.
TemplatePiece& TemplateFunctionObject::appendPiece() {
    auto* piece = new TemplatePiece();
    *lastLink_ = piece;
    lastLink_ = &piece->next;
    ++pieceCount_;
    return *piece;
}

void TemplateFunctionObject::clearPieces() {
    while (firstPiece_ != nullptr) delete std::exchange(firstPiece_, firstPiece_->next);
    lastLink_ = &firstPiece_;
    pieceCount_ = 0;
    ownPiece = TemplatePiece();
}

}  // namespace model
