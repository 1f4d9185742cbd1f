/*
 * Tracks where the compiler's declarations land. It keeps a stack of object-scope records, a stack
 * of saved stack frames beside the current frame, and three heaps. Declarations go to the
 * innermost record's class for members, the current frame for locals, and heaps[0] otherwise;
 * heaps[1] holds classes made by declareGlobal. The destination comes from declarationMode_, or
 * for classes from whether any record is pushed. A function's statics also go to heaps[0], and are
 * noted in the list setFunctionStatics gave.
 */
#include "codegen/scope_chain.h"

#include "codegen/name_lookup.h"
#include "model/class_object.h"

using model::Container;
using model::IRObject;
using model::Operand;
using qestl::SmartPtr;

ScopeChain::ScopeChain()
    : heaps{std::make_unique<model::cbHeap>(), std::make_unique<model::cbHeap>(), std::make_unique<model::cbHeap>()},
      frame(std::make_unique<model::StackFrame>()) {}

ScopeChain::~ScopeChain() { clear(); }

// Returns the chain to its just-built state by emptying the heaps and frame rather than replacing
// them, and drops the frame's owner.
void ScopeChain::clear() {
    head.reset();
    records.clear();
    frames.clear();
    for (auto& heap : heaps) heap->clear();
    frame->clear();
    frame->owner.reset();
    staticObjects = nullptr;
}

void ScopeChain::pushObjectScope(const SmartPtr& object) {
    IRObject* o = model::asObject(object);
    ScopeRecord record;
    record.object = object;
    // A class object makes a class scope; anything else, including a null from asObject, makes an
    // object scope.
    record.mode = o != nullptr && o->kind == model::kKindClass ? ScopeRecord::kClassScope : ScopeRecord::kObjectScope;
    records.push_back(std::move(record));
}

void ScopeChain::popObjectScope() {
    if (!records.empty()) records.pop_back();
}

void ScopeChain::pushFrame(const SmartPtr& owner) {
    // The current frame moves onto the stack unchanged, and the new frame belongs to `owner`.
    frames.push_back(std::move(frame));
    frame = std::make_unique<model::StackFrame>();
    frame->owner = owner;
}

void ScopeChain::popFrame() {
    // With no saved frame the current one stays, so an unmatched pop leaves the outermost frame in
    // place.
    if (frames.empty()) return;
    frame->handOverMembers();  // parameters live on in their function; a detached local would detach its type
    frame = std::move(frames.back());
    frames.pop_back();
}

// Only the first member listed under the name counts; an absent or empty listing gives an empty
// pointer.
SmartPtr firstMember(const Container& container, std::string_view name) {
    const auto* listed = container.indexesOf(name);
    return listed != nullptr && !listed->empty() ? container.members()[listed->front()] : SmartPtr();
}

Operand ScopeChain::declareObject(std::string_view name, const SmartPtr& object, bool isStatic) {
    switch (declarationMode_) {
    case kDeclareMember: {
        model::ClassObject* owner = innermostClass();
        if (owner == nullptr) return Operand();
        // A static member is also kept in heaps[0] under a name numbered by that heap's current
        // member count: a heap of three members gives $unnamed_object_3.
        if (isStatic) {
            qestl::qestringA hidden;
            hidden.appendFormat("$unnamed_object_%d", static_cast<int>(heaps[0]->members().size()));
            heaps[0]->findOrCreate(hidden.view(), object);
        }
        return owner->addProperty(name, object, isStatic);
    }
    case kDeclareLocal:
    case kDeclareLocalOnce:
        if (!isStatic) return frame->findOrCreate(name, object);
        // While a statics list is set, each static made without an error operand also has its name
        // entry noted there.
        if (staticObjects != nullptr) {
            Container::NameEntry entry;
            const Operand slot = heaps[0]->findOrCreate(name, object, &entry);
            if (slot.kind != model::kErrorOperand) staticObjects->push_back(std::move(entry));
            return slot;
        }
        return heaps[0]->findOrCreate(name, object);
    default:
        return heaps[0]->findOrCreate(name, object);
    }
}

void ScopeChain::setFunctionStatics(std::vector<Container::NameEntry>* list) {
    // The statics gathered under the old list are renamed in heaps[0] when that list is replaced;
    // a null list ends gathering.
    if (staticObjects != nullptr) heaps[0]->renameFunctionStatics(*staticObjects);
    staticObjects = list;
}

Operand ScopeChain::declareMethod(model::ModelContext& context, const SmartPtr& method, bool forced) {
    IRObject* m = model::asObject(method);
    const std::string_view name = m->name.view();
    // `forced` sends the method to heaps[0] whatever the mode; in a local mode without it, no
    // method is declared and the operand is empty.
    switch (forced ? kDeclareGlobal : declarationMode_) {
    case kDeclareLocal:
    case kDeclareLocalOnce:
        return Operand();
    case kDeclareMember: {
        model::ClassObject* owner = innermostClass();
        if (owner == nullptr) return Operand();
        return owner->addMethod(context, name, method, m->isStatic());
    }
    default:
        return heaps[0]->findOrAdd(name, method);
    }
}

Operand ScopeChain::declareClass(const qestl::HashedText& name, const SmartPtr& klass, bool isStatic) {
    if (records.empty()) return heaps[0]->findOrCreateHashed(name, klass);
    model::ClassObject* owner = innermostClass();
    if (owner == nullptr) return Operand();
    return owner->addClassMember(name.text, klass, isStatic);
}

bool ScopeChain::classNameTaken(const qestl::HashedText& name, const model::ClassObject& klass, bool isStatic) {
    // At top level a name is taken only when its first listed member is some other object, so
    // redeclaring klass itself is no clash.
    if (records.empty()) {
        const auto* listed = heaps[0]->indexesOf(name);
        return listed != nullptr && heaps[0]->members()[listed->front()].get() != &klass;
    }
    const model::ClassObject* owner = innermostClass();
    return owner != nullptr && owner->classMemberNameTaken(name.text, klass, isStatic);
}

SmartPtr ScopeChain::declareGlobal(std::string_view name, const SmartPtr& classType) {
    // heaps[1] holds one class per name: a later call with the same name returns the first class
    // and ignores classType.
    if (SmartPtr found = firstMember(*heaps[1], name)) return found;
    SmartPtr made = model::makeClass(name, classType);
    heaps[1]->findOrCreate(name, made);
    return made;
}

model::ClassObject* ScopeChain::innermostClass() {
    // Only the last record is looked at, so an object scope pushed inside a class hides that
    // class.
    ScopeRecord* record = innermost();
    IRObject* object = record != nullptr ? model::asObject(record->object) : nullptr;
    return object != nullptr ? model::asClass(object) : nullptr;
}
