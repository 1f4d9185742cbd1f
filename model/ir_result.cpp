/*
 * Carries the value of a model expression as an IRResult, which holds an object, an operand,
 * pending instructions and per-object state bits sorted by serial. OwnerDescriptor packs an owner
 * into one word, either a tagged counted object or a heap IRResult, and grows to the full form
 * only when more than the object must be held. Code flows forward by pulling an owner's pending
 * instructions in front of a result's own before appending. applyObjectStates and
 * restoreObjectStates must be paired, since both swap the same bits. FlowNode trees fold their
 * children's exit bits and cache a sealed prefix.
 */
#include "model/ir_result.h"

#include <cstring>
#include <typeinfo>

#include "model/builtin_types.h"
#include "model/ir_object.h"
#include "model/model_context.h"
#include "model/opcodes.h"

namespace model {

// Entries stay sorted by serial, and this returns the first entry whose serial is not below the
// given one. With serials 3, 7 and 9, serial 7 gives 1, 8 gives 2 and 10 gives 3, the end.
size_t ObjectStateMap::lowerBound(uint64_t serial) const {
    size_t low = 0, high = entries_.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (entries_[middle].serial < serial) low = middle + 1;
        else high = middle;
    }
    return low;
}

// The object must be non-null, since its serial is read at once. A serial already present is
// updated in place, so each serial appears once.
ObjectStateMap::Entry& ObjectStateMap::set(const qestl::SmartPtr& object, uint64_t value) {
    const uint64_t serial = asObject(object)->serial();
    const size_t at = lowerBound(serial);
    if (at < entries_.size() && entries_[at].serial == serial) {
        entries_[at].object = object;
        entries_[at].value = value;
        return entries_[at];
    }
    entries_.pushBack(Entry{object, serial, value});
    // Move the new entry into its place.
    for (size_t i = entries_.size() - 1; i > at; --i) std::swap(entries_[i], entries_[i - 1]);
    return entries_[at];
}

ObjectStateMap::Entry* ObjectStateMap::find(const IRObject* object) {
    if (object == nullptr) return nullptr;
    const size_t at = lowerBound(object->serial());
    return at < entries_.size() && entries_[at].serial == object->serial() ? &entries_[at] : nullptr;
}

bool ObjectStateMap::contains(const IRObject* object) const { return const_cast<ObjectStateMap*>(this)->find(object); }

namespace {

constexpr size_t kFirstCodeRoom = 4;

}  // namespace

// Appends a fresh copy of the template with its source set, leaving the template unchanged, and
// returns the copy.
qestl::SmartPtr IRResult::appendInstruction(qestl::SmartPtrVector& list, const cbircode& templ,
                                            const qestl::SmartPtr& ownerFunction, const NodeHandle& node) {
    qestl::SmartPtr copy = adoptLive(new cbircode(templ));
    copy.as<cbircode>()->setSource(ownerFunction, node);
    list.pushBack(copy);
    return copy;
}

// Appends the given record itself when it can stand in for a copy, which saves an allocation.
// Otherwise it appends a copy through the overload above.
void IRResult::appendInstruction(qestl::SmartPtrVector& list, qestl::SmartPtr&& made,
                                 const qestl::SmartPtr& ownerFunction, const NodeHandle& node) {
    cbircode* record = made.as<cbircode>();
    // A plain record whose fields a copy would not take over (model/ircode.h)
    // are as a copy has them.
    const bool fresh = made.get()->referenceCount() == 1 && typeid(*record) == typeid(cbircode) &&
                       record->resolvedOnce == 0 && record->imported == 0 && record->kept == kNotKept && !record->owner;
    if (!fresh) {
        appendInstruction(list, *record, ownerFunction, node);
        return;
    }
    record->setSource(ownerFunction, node);
    // A value's code is a few instructions: room for four at the first
    // spares the list's growing through one and three.
    if (list.capacity() == 0) list.reserve(kFirstCodeRoom);
    list.pushBack(std::move(made));
}

// Position is clamped to the end, and the copy goes before the entry at position: 1 into a, b
// gives a, copy, b, while 9 appends.
void IRResult::insertInstructionCopy(size_t position, const cbircode& instruction) {
    qestl::SmartPtr copy = adoptLive(new cbircode(instruction));
    if (position > pending.size()) position = pending.size();
    pending.pushBack(copy);
    for (size_t i = pending.size() - 1; i > position; --i) std::swap(pending[i], pending[i - 1]);
}

// Puts the owner's pending code in front of this result's, so owner x, y and own z give x, y, z.
// The owner's list is then emptied so the same code is not taken twice.
void IRResult::prependCodeOfOwner(IRObject& holder) {
    holder.noteWrite();
    IRResult& owner = holder.ownerResult.edit();
    qestl::SmartPtrVector joined = owner.pending;
    for (const qestl::SmartPtr& instruction : pending) joined.pushBack(instruction);
    pending.swap(joined);
    owner.pending.clear();
}

// Clears the owner's chain first, which walks further up through the owner's own owner, and then
// this list. noteWrite runs only on a holder that had code.
void IRResult::clearCodeChain() {
    if (IRObject* holder = objectPtr()) {
        if (holder->ownerResult.hasPendingCode()) holder->noteWrite();
        holder->ownerResult.clearCodeChain();
    }
    pending.clear();
}

OwnerDescriptor::OwnerDescriptor(const OwnerDescriptor& other) { *this = other; }

// A full result is deep-copied through set, which may choose the compact form. A compact one
// shares the held object with one more reference.
OwnerDescriptor& OwnerDescriptor::operator=(const OwnerDescriptor& other) {
    if (this == &other) return *this;
    if (const IRResult* result = other.whole()) set(*result);
    else holdObject(qestl::SmartPtr(other.heldObject()));
    return *this;
}

OwnerDescriptor& OwnerDescriptor::operator=(OwnerDescriptor&& other) noexcept {
    if (this == &other) return *this;
    drop();
    word_ = other.word_;
    other.word_ = 0;
    return *this;
}

// The word is 0 when empty, a counted object when kObjectTag is set, and a heap IRResult
// otherwise. It is cleared first, so the descriptor ends up empty whichever form it held.
void OwnerDescriptor::drop() {
    const uintptr_t word = word_;
    word_ = 0;
    if (word == 0) return;
    if ((word & kObjectTag) != 0) {
        auto* held = reinterpret_cast<qestl::CountedObject*>(word & ~kObjectTag);
        if (held->release()) qestl::defaultDeleter(held);
        return;
    }
    auto* result = reinterpret_cast<IRResult*>(word);
    result->~IRResult();
    qestl::freeObjectMemory(result, sizeof(IRResult));
}

// The new reference is taken before drop, so holding the object already held cannot free it in
// between. A null owner leaves the descriptor empty.
void OwnerDescriptor::holdObject(const qestl::SmartPtr& owner) {
    qestl::CountedObject* held = owner.get();
    if (held != nullptr) held->addReference();
    drop();
    if (held != nullptr) word_ = reinterpret_cast<uintptr_t>(held) | kObjectTag;
}

// A full result is assigned in place, and an object-only descriptor takes the compact form. Any
// other descriptor is copied into fresh memory before the old word is dropped.
void OwnerDescriptor::set(const IRResult& descriptor) {
    if (IRResult* result = const_cast<IRResult*>(whole())) {
        if (result != &descriptor) *result = descriptor;
        return;
    }
    if (descriptor.holdsObjectAlone()) {
        holdObject(descriptor.object);
        return;
    }
    auto* result = new (qestl::allocateObjectMemory(sizeof(IRResult))) IRResult(descriptor);
    drop();
    word_ = reinterpret_cast<uintptr_t>(result);
}

// Makes the same choices as the copying overload but moves the fields. In the compact case only
// the object reference is taken.
void OwnerDescriptor::set(IRResult&& descriptor) {
    if (IRResult* result = const_cast<IRResult*>(whole())) {
        if (result != &descriptor) *result = std::move(descriptor);
        return;
    }
    if (descriptor.holdsObjectAlone()) {
        holdObject(descriptor.object);
        return;
    }
    auto* result = new (qestl::allocateObjectMemory(sizeof(IRResult))) IRResult(std::move(descriptor));
    drop();
    word_ = reinterpret_cast<uintptr_t>(result);
}

void OwnerDescriptor::setObject(const qestl::SmartPtr& owner) {
    if (IRResult* result = const_cast<IRResult*>(whole())) result->object = owner;
    else holdObject(owner);
}

qestl::SmartPtr OwnerDescriptor::object() const {
    if (const IRResult* result = whole()) return result->object;
    return qestl::SmartPtr(heldObject());
}

const Operand& OwnerDescriptor::operand() const {
    // The compact form has no operand and answers with one shared empty Operand.
    static const Operand kNone;
    const IRResult* result = whole();
    return result != nullptr ? result->operand : kNone;
}

IRResult OwnerDescriptor::result() const {
    if (const IRResult* result = whole()) return *result;
    return IRResult(qestl::SmartPtr(heldObject()));
}

// Turns a compact descriptor into a full one in place, so callers can write any field of it.
IRResult& OwnerDescriptor::edit() {
    if (IRResult* result = const_cast<IRResult*>(whole())) return *result;
    auto* result = new (qestl::allocateObjectMemory(sizeof(IRResult))) IRResult();
    if (qestl::CountedObject* held = heldObject()) {
        // The reference the word held passes to the result.
        result->object = qestl::SmartPtr(held);
        held->release();
    }
    word_ = reinterpret_cast<uintptr_t>(result);
    return *result;
}

void OwnerDescriptor::checkUse(ModelContext* context, const NodeHandle& node) const {
    if (const IRResult* result = whole()) result->checkUse(context, node);
    else if (IRObject* held = objectPtr()) {
        held->checkUse(context, node);
    }
}

void OwnerDescriptor::clearCodeChain() {
    if (IRResult* result = const_cast<IRResult*>(whole())) {
        result->clearCodeChain();
        return;
    }
    // The owner alone holds no code of its own: its owners may.
    if (IRObject* holder = objectPtr()) {
        if (holder->ownerResult.hasPendingCode()) holder->noteWrite();
        holder->ownerResult.clearCodeChain();
    }
}

void OwnerDescriptor::prependOwnerCode() {
    if (IRResult* result = const_cast<IRResult*>(whole())) {
        result->prependOwnerCode();
        return;
    }
    // The owner alone takes its own owner's code, when there is any.
    IRObject* holder = objectPtr();
    // Expanding only when there is code keeps a descriptor without code at one word.
    if (holder != nullptr && holder->ownerResult.hasPendingCode()) edit().prependOwnerCode();
}

// Instructions go after this result's own and the state word is taken from other. State bits are
// merged, not replaced.
void IRResult::appendCodeAndStates(const IRResult& other) {
    for (const qestl::SmartPtr& instruction : other.pending) pending.pushBack(instruction);
    stateWord = other.stateWord;
    mergeObjectStatesFrom(other);
}

// Other pulls in its owner's code first, so the appended order is owner code, then other's code;
// other is changed too.
void IRResult::appendResult(IRResult& other) {
    other.prependOwnerCode();
    appendCodeAndStates(other);
}

// Packs storageIndex above a 3-bit code, so no object with storageIndex 2 gives (2 << 3) | 7,
// which is 23. For a stack slot the code is 1 when flag and isParameter differ, 2 when both are
// false and 5 when both are true.
uint64_t IRResult::addressCode(bool flag) const {
    uint64_t code;
    IRObject* held = objectPtr();
    if (held == nullptr) code = 7;
    else if (operand.kind == kThisObjectPointer) code = 3;
    else if (operand.kind == kThisStaticPointer) code = 4;
    else if (operand.kind == kStackSlot)
        code = (flag != held->isParameter()) ? 1 : (!flag && !held->isParameter()) ? 2 : 5;
    else code = 5;
    return (storageIndex << 3) | code;
}

// The reported place is this result's source node first, then its first pending instruction's
// source, then the node passed in.
void IRResult::checkUse(ModelContext* context, const NodeHandle& node) const {
    IRObject* held = objectPtr();
    if (held == nullptr) return;
    if (sourceNode) {
        held->checkUse(context, sourceNode);
    } else if (!pending.empty()) {
        held->checkUse(context, pending[0].as<cbircode>()->sourceNode.node());
    } else {
        held->checkUse(context, node);
    }
}

void IRResult::detach() {
    qestl::SmartPtr held = object;
    object.reset();
    if (held) held.as<cbSmartCore>()->detach();
    for (qestl::SmartPtr& instruction : pending) instruction.as<cbSmartCore>()->detach();
    pending.clear();
    sourceNode.reset();
    secondNode.reset();
}

// Null and the nil constant are not tracked. An existing entry ORs in the new bits, and any
// undetermined, or definite mixed with other, collapses to undetermined. A new object is inserted
// with the bits as given.
void IRResult::mergeObjectState(const qestl::SmartPtr& target, uint64_t bits) {
    IRObject* held = asObject(target);
    if (held == nullptr || isBuiltin(held, Builtin::NilConstant)) return;
    if (ObjectStateMap::Entry* entry = states.find(held)) {
        uint64_t merged = entry->value | bits;
        const bool mixed = (merged & kStateDefinite) && (merged & (kStateUndetermined | kStateOther));
        if (mixed || (merged & kStateUndetermined)) merged = kStateUndetermined;
        entry->value = merged;
        return;
    }
    states.set(target, bits);
}

void IRResult::mergeObjectStatesFrom(const IRResult& other) {
    for (const ObjectStateMap::Entry& entry : other.states) mergeObjectState(entry.object, entry.value);
}

namespace {

// Swaps each entry's bits with its object's current value-state bits.
void swapStates(ObjectStateMap& states) {
    for (ObjectStateMap::Entry& entry : states) {
        IRObject* held = asObject(entry.object);
        const uint64_t current = held->modifiers & kStateMask;
        held->noteWrite();
        // Only the state bits change and the other modifier bits stay, so swapping twice leaves
        // everything as it began.
        held->modifiers = (held->modifiers & ~kStateMask) | (static_cast<uint32_t>(entry.value) & kStateMask);
        entry.value = current;
    }
}

}  // namespace

// The flag keeps two swaps from happening in a row; restore without a prior apply does nothing.
void IRResult::applyObjectStates() {
    if (statesApplied) return;
    swapStates(states);
    statesApplied = 1;
}

void IRResult::restoreObjectStates() {
    if (!statesApplied) return;
    swapStates(states);
    statesApplied = 0;
}

// With current bits c and recorded bits r: when c is definite, r definite gives other and any
// other r gives definite. When c is other, the reverse holds. When c is undetermined or mixed,
// definite and other swap and anything else becomes undetermined. Any other c is copied.
void IRResult::complementObjectStates() {
    for (ObjectStateMap::Entry& entry : states) {
        const uint64_t c = asObject(entry.object)->modifiers & kStateMask;
        const uint64_t r = entry.value;
        const bool open = (c & kStateUndetermined) || ((c & kStateDefinite) && (c & kStateOther));
        if (open)
            entry.value = r == kStateDefinite ? kStateOther : r == kStateOther ? kStateDefinite : kStateUndetermined;
        else if (c == kStateDefinite) entry.value = r == kStateDefinite ? kStateOther : kStateDefinite;
        else if (c == kStateOther) entry.value = r == kStateOther ? kStateDefinite : kStateOther;
        else entry.value = c;
    }
}

bool IRResult::holdsObjectAlone() const {
    // The compact form needs every field but object at its default, and set relies on this. The
    // assertion fails if IRResult changes size, so a new field gets added to this test too.
    static_assert(sizeof(IRResult) == 128, "a field added to IRResult is asked for here too");
    const Operand none;
    return !sourceNode && std::memcmp(static_cast<const void*>(&operand), &none, sizeof none) == 0 && matchRank == 0 &&
           sizeValue == 0 && markerByte == 0 && addressOf == 0 && statesApplied == 0 && reach == 0 && stateWord == 0 &&
           storageIndex == 0 && pathKind == 0 && pending.empty() && states.empty() && !secondObject && !secondNode;
}

// A listed slot object is never transient, while a stack slot, a register or the nil constant
// always is. Otherwise only a reference to a kOpResource instruction counts.
bool IRResult::isTransientValue(const ModelContext& context) const {
    IRObject* held = objectPtr();
    if (held != nullptr && context.isListedSlotObject(held)) return false;
    if (operand.kind == kStackSlot || operand.kind == kRegister) return true;
    if (held != nullptr && isBuiltin(held, Builtin::NilConstant)) return true;
    return operand.kind == kObjectReference && operand.target && operand.target.as<cbircode>()->opcode == kOpResource;
}

// Each entry adds its object's current bits, not the bits it recorded. An object whose bits differ
// across the results can therefore end up undetermined.
void IRResult::joinObjectStates(const IRResult* results, size_t count) {
    for (size_t i = 0; i < count; ++i)
        for (const ObjectStateMap::Entry& entry : results[i].states)
            mergeObjectState(entry.object, asObject(entry.object)->modifiers & kStateMask);
}

FlowChildren::FlowChildren(const FlowChildren& other) {
    nodes_.reserve(other.nodes_.size());
    for (const std::unique_ptr<FlowNode>& node : other.nodes_) nodes_.push_back(std::make_unique<FlowNode>(*node));
}

FlowChildren::~FlowChildren() = default;

FlowNode& FlowChildren::emplace_back() {
    // Most nodes that get children get two or three: grown one by one, the
    // list was reallocated at nearly every child.
    if (nodes_.capacity() == 0) nodes_.reserve(4);
    // Nodes live behind unique_ptr, so their addresses, and the parent pointers into them, survive
    // the list's growth.
    return *nodes_.emplace_back(std::make_unique<FlowNode>());
}

void FlowChildren::clear() { nodes_.clear(); }

// The copy starts with no parent, and adoptChildren points the copied children at the copy rather
// than at other.
FlowNode::FlowNode(const FlowNode& other)
    : result(other.result),
      parent(nullptr),
      children(other.children),
      terminated(other.terminated),
      kind(other.kind),
      mask(other.mask),
      exitBits(other.exitBits),
      foldedExitBits(other.foldedExitBits),
      warned(other.warned),
      loopCondition(other.loopCondition),
      foldedPrefix(other.foldedPrefix),
      sealed(other.sealed),
      sealedBits(other.sealedBits) {
    adoptChildren();
}

FlowNode& FlowNode::operator=(const FlowNode& other) {
    if (this == &other) return *this;
    // Copying first keeps other whole even when it lies inside this node's own subtree, which the
    // move below would destroy. Parent is kept as it was.
    FlowNode copy(other);
    result = copy.result;
    children = std::move(copy.children);
    terminated = copy.terminated;
    kind = copy.kind;
    mask = copy.mask;
    exitBits = copy.exitBits;
    foldedExitBits = copy.foldedExitBits;
    warned = copy.warned;
    loopCondition = copy.loopCondition;
    foldedPrefix = copy.foldedPrefix;
    sealed = copy.sealed;
    sealedBits = copy.sealedBits;
    adoptChildren();
    return *this;
}

void FlowNode::adoptChildren() {
    for (FlowNode& child : children) child.parent = this;
}

FlowNode& FlowNode::addChild(uint32_t childKind, const IRResult* from, uint32_t childMask) {
    FlowNode& child = children.emplace_back();
    child.kind = childKind;
    child.mask = childMask;
    if (from != nullptr) child.result = *from;
    child.parent = this;
    return child;
}

void FlowNode::FoldedPrefix::add(uint32_t childKind, uint32_t bits) {
    // The count grows for every child, even after a stop, so it stays equal to the number of
    // children folded.
    ++count;
    if (stopped) return;
    switch (childKind) {
    case kSequence:
    case kSequenceB:
        // A sequence child that returns or terminates stops the fold, and its bits become the
        // answer.
        if (bits & (kExitReturns | kExitTerminates)) {
            stopped = true;
            stopBits = bits;
            return;
        }
        sequenceBits |= bits;
        anySequence = true;
        break;
    case kAlternative:
    case kAlternativeB:
    case kAlternativeC:
        alternativeBits &= bits;
        anyAlternative = true;
        noteLeaving(bits);
        break;
    case kClosingAlternative:
        closingBits = bits;
        anyClosing = true;
        noteLeaving(bits);
        break;
    default: break;
    }
}

// A throw (4) and a return (8) both end every path through a node: when each
// alternative ends one way or the other, they end together.
void FlowNode::FoldedPrefix::noteLeaving(uint32_t bits) {
    constexpr uint32_t kLeaves = kExitReturns | kExitTerminates;
    allLeave = allLeave && (bits & kLeaves) != 0;
    leaveBits |= bits & kLeaves;
}

// Termination and a return win outright. Otherwise the cached prefix is extended by the remaining
// children, each giving its sealed bits or its own fold. A stop returns the stopping bits
// unmasked; the other cases clear this node's mask bits when apply is set.
uint32_t FlowNode::foldExitBits(bool apply) const {
    if (terminated) return kExitTerminates;
    if (exitBits & kExitReturns) return kExitReturns;
    const uint32_t keep = ~(apply ? mask : 0u);
    FoldedPrefix folded = foldedPrefix;
    for (size_t i = folded.count; i < children.size() && !folded.stopped; ++i) {
        const FlowNode& child = children[i];
        folded.add(child.kind, child.sealed ? child.sealedBits : child.foldExitBits(true));
    }
    if (folded.stopped) return folded.stopBits;
    if (folded.anySequence) return (folded.sequenceBits | exitBits) & keep;
    if (!folded.anyAlternative) return exitBits & keep;
    if (folded.anyClosing)
        return ((folded.closingBits & folded.alternativeBits) | (folded.allLeave ? folded.leaveBits : 0u)) & keep;
    return exitBits & folded.alternativeBits & keep;
}

// Caches the fold. When this node is the parent's last child and every earlier one is already
// folded, the parent's prefix takes it, so later folds skip it.
void FlowNode::seal() {
    sealedBits = foldExitBits(true);
    sealed = 1;
    if (parent != nullptr && parent->foldedPrefix.count + 1 == parent->children.size() &&
        &parent->children.back() == this)
        parent->foldedPrefix.add(kind, sealedBits);
}

// Returns a fused code, or 0, when isInAccumulator holds and the last pending instruction is a
// member or element load. Last is set before the load is checked. For example, 101 after a member
// load gives 138, 106 after an element load gives 127, and 113 after an element load gives 128.
uint32_t fuseMemberOperation(const IRResult& result, uint32_t operatorCode, qestl::SmartPtr& last) {
    if (result.pending.empty() || !result.isInAccumulator()) return 0;
    last = result.pending.back();
    const uint32_t load = last.as<cbircode>()->opcode;
    if (load != kOpMember && load != kOpLoadElement) return 0;
    const bool member = load == kOpMember;
    if (operatorCode >= 101 && operatorCode <= 104) return operatorCode + (member ? 37 : 22);
    if (operatorCode == 106) return member ? 142 : 127;
    if (operatorCode >= 113 && operatorCode <= 122) return operatorCode + (member ? 30 : 15);
    return 0;
}

// Compares identity rather than contents: objects and nodes by pointer, and lists byte for byte,
// so they match only with the same pointers in the same order. sameBytes skips memcmp for zero
// bytes, where an empty list's begin may be null.
bool sameResultFields(const IRResult& a, const IRResult& b) {
    auto sameBytes = [](const void* x, const void* y, size_t bytes) {
        return bytes == 0 || std::memcmp(x, y, bytes) == 0;
    };
    return a.object.get() == b.object.get() && a.sourceNode.get() == b.sourceNode.get() &&
           sameBytes(&a.operand, &b.operand, sizeof(Operand)) && a.matchRank == b.matchRank &&
           a.sizeValue == b.sizeValue && a.markerByte == b.markerByte && a.addressOf == b.addressOf &&
           a.statesApplied == b.statesApplied && a.reach == b.reach && a.stateWord == b.stateWord &&
           a.storageIndex == b.storageIndex && a.pathKind == b.pathKind && a.pending.size() == b.pending.size() &&
           sameBytes(a.pending.begin(), b.pending.begin(), a.pending.size() * sizeof(qestl::SmartPtr)) &&
           a.states.size() == b.states.size() &&
           sameBytes(a.states.begin(), b.states.begin(), a.states.size() * sizeof(ObjectStateMap::Entry)) &&
           a.secondObject.get() == b.secondObject.get() && a.secondNode.get() == b.secondNode.get();
}

bool TemplateArguments::operator==(const TemplateArguments& other) const {
    if (size() != other.size()) return false;
    for (size_t i = 0; i < size(); ++i)
        if (!sameResultFields((*this)[i], other[i])) return false;
    return true;
}

}  // namespace model
