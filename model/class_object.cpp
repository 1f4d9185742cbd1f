/*
 * Builds class records and enters their members. The dynamic method and property tables live in
 * the class itself; the static tables and the template-argument table sit in OwnTables, which is
 * made separately. Each add function first asks indexOfMember whether the member is listed in any
 * of the five tables. A nonzero answer is one past its place and comes back as an error operand
 * holding that place. setBaseClass copies the base's members in and leaves their merging to
 * buildMethodTables. registerNativeMethod turns a built-in declaration into a method record and
 * enters it in its table.
 */
#include "model/class_object.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "diagnostics/diagnostics.h"
#include "foundation/sanitizer.h"
#include "model/builtin_types.h"
#include "model/function_object.h"
#include "model/model_context.h"
#include "model/opcodes.h"

namespace model {
namespace {

// Searched as plain text with strstr, so a name matches wherever it occurs inside this list.
constexpr const char kOperatorList[] = "+ - / * += -= *= /= == != >> << < > <= >= <<= >>= & | ^ ~ &= |= ^=";

// The name of an unnamed built-in field or constant.
std::string nativeObjectName(const ClassObject& owner) {
    char count[16];
    // Numbered by the current count of dynamic properties: for a class Foo with three, the name is
    // "$native_object@Foo!3".
    std::snprintf(count, sizeof count, "!%d", static_cast<int>(owner.dynamicProperties.members().size()));
    return std::string("$native_object@") + owner.name.c_str() + count;
}

enum class MemberTable { Anonymous, Static, Dynamic };

// The table a class member of `owner` goes to. An anonymous class made
// where code runs on an object is reached through that object; one made in
// static code is a static class, reached as the class itself.
MemberTable classMemberTable(const ClassObject& owner, bool anonymous, bool interface, bool isStaticMember) {
    // Only a class that writes an anonymous table takes a non-static anonymous class there.
    // Packages, interfaces and static members go to the static table, and everything else goes to
    // the dynamic one.
    if (anonymous && !isStaticMember && owner.writesAnonymousTable()) return MemberTable::Anonymous;
    return owner.isPackage() || interface || isStaticMember ? MemberTable::Static : MemberTable::Dynamic;
}

}  // namespace

void StringKeyTree::insert(std::string_view key, const qestl::SmartPtr& object) {
    auto found = nodes_.find(key);
    // A repeated key keeps every object in its list, and count_ counts each insertion, not each
    // distinct key.
    if (found == nodes_.end()) found = nodes_.emplace(std::string(key), std::vector<qestl::SmartPtr>()).first;
    found->second.push_back(object);
    ++count_;
}

const std::vector<qestl::SmartPtr>* StringKeyTree::find(std::string_view key) const {
    auto found = nodes_.find(key);
    return found == nodes_.end() ? nullptr : &found->second;
}

uint8_t& NodeMap::flagOf(const NodeHandle& node) {
    auto found = entries_.find(keyOf(node));
    // Asking for a node's flag creates a zero entry for it, so this is a write even when the
    // caller only reads.
    if (found == entries_.end()) found = entries_.emplace(keyOf(node), std::make_pair(node, uint8_t{0})).first;
    return found->second.second;
}

bool NodeMap::operator==(const NodeMap& other) const {
    // The four-iterator form yields false when the maps differ in size; nodes are compared by
    // pointer, not by content.
    return std::equal(entries_.begin(), entries_.end(), other.entries_.begin(), other.entries_.end(),
                      [](const auto& a, const auto& b) {
                          return a.first == b.first && a.second.first.get() == b.second.first.get() &&
                                 a.second.second == b.second.second;
                      });
}

const uint8_t* NodeMap::find(const NodeHandle& node) const {
    auto found = entries_.find(keyOf(node));
    // Unlike flagOf, this never inserts: an unknown node gives null.
    return found == entries_.end() ? nullptr : &found->second.second;
}

ClassObject::ClassObject(const qestl::SmartPtr& classType) { init(classType); }

ClassObject::ClassObject(std::string_view className, const qestl::SmartPtr& classType) {
    init(classType);
    // The name is set after init, and the link name is built from it, so this order must hold.
    name.assign(className.data(), className.size());
    buildLinkName();
}

ClassObject::~ClassObject() { delete ownTables_; }

void ClassObject::makeOwnTables() {
    // Failures noted while the static tables did not exist are handed to both new tables, then
    // cleared so they are handed over only once.
    ownTables_ = new OwnTables(this);
    ownTables_->staticMethods.noteFailuresBeforeMade(staticFailuresBeforeMade_);
    ownTables_->staticProperties.noteFailuresBeforeMade(staticFailuresBeforeMade_);
    staticFailuresBeforeMade_.clear();
}

bool ClassObject::RareClass::operator==(const RareClass& other) const {
    return captureContainer == other.captureContainer && declarationNodeMap == other.declarationNodeMap &&
           std::memcmp(&nativeLayoutOperand, &other.nativeLayoutOperand, sizeof nativeLayoutOperand) == 0 &&
           hasNativeLayout == other.hasNativeLayout && nativeLayoutState == other.nativeLayoutState &&
           templateMethodIndex == other.templateMethodIndex && awaitedToken == other.awaitedToken &&
           builtinTable == other.builtinTable;
}

void ClassObject::init(const qestl::SmartPtr& classType, bool recordOperands) {
    kind = kKindClass;
    opcode = kOpClassRecord;
    operandCount = 9;
    if (recordOperands) {
        // Operands 7 and 8 are an int immediate 0 for all but a class with
        // native imports: 96 bytes a class not made.
        operands.reserveWithZeroTail(7);
        // Operand 5 starts as -1 and is replaced by a reference to the base in setBaseClass;
        // operand 4 is later set by findFinalizer.
        operands[1].intImmediate(0, kTypeInt);
        operands[3] = Operand(0);
        operands[5].intImmediate(-1, kTypeInt);
        for (size_t i = operands.resolvable(7); i < operands.resolvable(9); ++i) operands[i].intImmediate(0, kTypeInt);
    }
    baseClass.reset();
    anonymous = compiled = 0;
    // The rare fields are reset only when already made, so init never allocates them.
    if (rareClass_.made()) {
        RareClass& fields = editRareClass();
        fields.captureContainer = nullptr;
        fields.hasNativeLayout = 0;
    }
    if (rare().templateNode) editRare().templateNode.reset();
    sharedAnonymousProperties = nullptr;
    ownsAnonymousTable = 1;
    baseMergePending = methodTablesPending = instanceLayoutFixed = 0;
    // setBaseClass replaces this with the access it is given.
    inheritanceAccess = 64;
    type = classType;
}

qestl::SmartPtr makeClass(std::string_view name, const qestl::SmartPtr& classType) {
    return adoptLive(new ClassObject(name, classType));
}

qestl::SmartPtr makeNamedClass(const qestl::qestringA& name, const qestl::SmartPtr& classType) {
    auto* made = new ClassObject(classType);
    // The reference is taken before the name is set; the link name is built last because it is
    // made from the name.
    qestl::SmartPtr ref = adoptLive(made);
    made->name = name;
    made->buildLinkName();
    return ref;
}

void ClassObject::detach() {
    // A kept class is left whole; any other drops its tables and references before the base parts
    // detach.
    if (kept) return;
    dynamicMethods.clear();
    dynamicProperties.clear();
    staticFailuresBeforeMade_.clear();
    if (ownTables_ != nullptr) {
        ownTables_->staticMethods.clear();
        ownTables_->staticProperties.clear();
        ownTables_->templateArgumentTable.clear();
    }
    detachObjectRef(baseClass);
    detachObjectRef(thisObject);
    if (rareClass_.made()) {
        RareClass& fields = editRareClass();
        fields.declarationNodeMap.clear();
        fields.captureContainer = nullptr;
        fields.templateMethodIndex.clear();
    }
    sharedAnonymousProperties = nullptr;
    ownsAnonymousTable = 0;
    if (ownTables_ != nullptr) ownTables_->anonymousProperties.clear();
    IRObject::detach();
    cbircode::detach();
}

Container& ClassObject::table(uint32_t containerKind) {
    switch (containerKind) {
    case kDynamicMethods: return dynamicMethods;
    case kStaticMethods: return staticMethods();
    case kDynamicProperties: return dynamicProperties;
    case kStaticProperties: return staticProperties();
    case kAnonymousProperties: return *anonymousTable();
    // Any kind not listed above selects the template-argument table.
    default: return templateArgumentTable();
    }
}

// The base is only ever set to a class (setBaseClass, or its kept value).
ClassObject* ClassObject::base() const { return asClass(asObject(baseClass)); }

const qestl::qestringA& ClassObject::getName() const {
    if (anonymous)
        if (ClassObject* b = base()) return b->getName();
    return name;
}

// A class object's type is always the Class type.
qestl::SmartPtr ClassObject::valueType() const { return type; }

uint32_t ClassObject::indexOfMember(const IRObject& member, const qestl::HashedText& name) const {
    const Container* const order[] = {&dynamicMethods, staticMethodsIfMade(), &dynamicProperties,
                                      staticPropertiesIfMade(), templateArgumentTableIfMade()};
    // Tables not yet made are skipped; the first nonzero place found wins, and 0 means the member
    // is listed nowhere.
    for (const Container* t : order)
        if (t != nullptr)
            if (const uint32_t at = t->listedPlaceOf(member, name)) return at;
    return 0;
}

void takeKnownLinkName(IRObject& object, std::string_view linkName) {
    // With no known name, one is built. The address-sanitizer build also builds one when a name is
    // given, and stops if the two differ.
    if (linkName.empty()) {
        object.buildLinkName();
        return;
    }
#if defined(KORVO_ADDRESS_SANITIZER)
    object.buildLinkName();
    if (object.linkName().view() != linkName)
        internalFault("internal error: the link name given for %s is not the one built", object.name.c_str());
#endif
    object.takeStaticLinkName(linkName);
}

Operand ClassObject::addProperty(const qestl::HashedText& memberName, const qestl::SmartPtr& member,
                                 bool isStaticMember) {
    // Mostly entered under its own name: the name is hashed once for both.
    const IRObject& object = *asObject(member);
    // When the member is entered under its own name, the hash already made is reused for the
    // search.
    const uint32_t at = memberName.text == object.name.view() ? indexOfMember(object, memberName)
                                                              : indexOfMember(object);
    if (at != 0) return Operand::error(at - 1);
    return (isStaticMember ? staticProperties() : dynamicProperties).findOrCreateHashed(memberName, member);
}

Operand ClassObject::addMethod(ModelContext& context, std::string_view memberName, const qestl::SmartPtr& member,
                               bool isStaticMember) {
    IRObject& method = *asObject(member);
    // A method whose declaration is pending skips the duplicate check and leaves its tables for
    // buildMethodTables to finish.
    if (method.flagsA & kFlagDeclarationPending) {
        noteWrite();
        methodTablesPending = 1;
    } else if (const uint32_t at = indexOfMember(method)) {
        return Operand::error(at - 1);
    }
    if (isInterface()) {
        method.noteWrite();
        // An interface method's access bits are overwritten with 64.
        method.modifiers = (method.modifiers & ~kModAccessMask) | 64;
    }
    return (isStaticMember ? staticMethods() : dynamicMethods).addMethod(context, memberName, member);
}

Operand ClassObject::addClassMember(std::string_view memberName, const qestl::SmartPtr& member, bool isStaticMember) {
    IRObject* nested = asObject(member);
    // A member with no object is refused with the duplicate-name error.
    if (nested == nullptr) return Operand::error(kErrDuplicateName);
    const ClassObject* nestedClass = asClass(nested);
    const bool anonymous = nestedClass != nullptr && nestedClass->anonymous;
    const MemberTable table = classMemberTable(*this, anonymous, nested->isInterface(), isStaticMember);
    // The anonymous table is entered without the duplicate search over the other tables.
    if (table == MemberTable::Anonymous) return anonymousTable()->findOrCreateSlot(memberName, member);
    if (const uint32_t at = indexOfMember(*nested)) return Operand::error(at - 1);
    return (table == MemberTable::Static ? staticProperties() : dynamicProperties).findOrCreateSlot(memberName, member);
}

bool ClassObject::classMemberNameTaken(std::string_view memberName, const ClassObject& nested,
                                       bool isStaticMember) const {
    // A table not made yet holds no name.
    const MemberTable which = classMemberTable(*this, nested.anonymous != 0, nested.isInterface(), isStaticMember);
    const Container* table = which == MemberTable::Anonymous ? anonymousTableIfMade()
                             : which == MemberTable::Static  ? staticPropertiesIfMade()
                                                             : &dynamicProperties;
    if (table == nullptr) return false;
    const auto* listed = table->indexesOf(memberName);
    // A name is taken only when its first listed member is a different class, so re-entering the
    // same class is allowed.
    return listed != nullptr && table->members()[listed->front()].get() != &nested;
}

Operand ClassObject::addTemplateArgument(std::string_view argumentName, const qestl::SmartPtr& boundType) {
    IRObject* bound = asObject(boundType);
    // A bound type named like the argument must not already be a member; the argument name itself
    // must also be new in the argument table.
    if (bound != nullptr && bound->name.view() == argumentName)
        if (const uint32_t at = indexOfMember(*bound)) return Operand::error(at - 1);
    Container& arguments = templateArgumentTable();
    if (const IndexList* listed = arguments.indexesOf(argumentName)) return Operand::error(listed->front());
    return arguments.findOrCreateSlot(argumentName, boundType);
}

Operand ClassObject::addNativeProperty(const qestl::SmartPtr& member, bool constant, std::string_view linkName) {
    IRObject& field = *asObject(member);
    if (field.name.empty()) field.name.assign(nativeObjectName(*this).c_str());
    field.modifiers |= 64;
    field.setConst(constant);
    field.flagsB |= kFlagHidden;
    if (linkName.empty()) {
        // With no known link name, the owner is set through setOwner; otherwise the owner is
        // stored directly and the given name taken.
        field.setOwner(IRResult(qestl::SmartPtr(this)));
    } else {
        field.ownerResult.setObject(qestl::SmartPtr(this));
        takeKnownLinkName(field, linkName);
    }
    // Always entered as a dynamic property.
    return addProperty(field.name.view(), member, false);
}

Operand ClassObject::addStaticConstProperty(std::string_view memberName, const qestl::SmartPtr& member, bool registerIt,
                                            bool constant, std::string_view linkName, bool fresh, bool unlisted) {
    IRObject& field = *asObject(member);
    field.setConst(constant);
    field.flagsB |= kFlagHidden;
    field.modifiers |= 64;
    field.ownerResult.setObject(qestl::SmartPtr(this));  // the link name is built below
    if (registerIt)
        field.editRare().memberLink = (uint64_t{builtinClassId} << 32) | staticProperties().members().size();
    takeKnownLinkName(field, linkName);
    // What addProperty would find: the member in no table, the name free.
    if (fresh && registerIt && !field.isNamedConstant() && memberName == field.name.view())
        return staticProperties().appendNew(memberName, member, unlisted);
    return addProperty(memberName, member, registerIt);
}

Container& ClassObject::staticMemberHeap(ModelContext& context) {
    return context.heap(context.sharedModule() ? ModelContext::kBuiltinStatics : ModelContext::kGlobals);
}

Operand ClassObject::addStaticMember(ModelContext& context, const qestl::SmartPtr& member, std::string_view linkName,
                                     bool fresh, bool unlisted, std::string_view globalName, size_t globalHash) {
    IRObject& field = *asObject(member);
    // An unnamed member gets the generated native name, held here so the view below stays valid.
    const std::string unnamed = field.name.empty() ? nativeObjectName(*this) : std::string();
    const std::string_view memberName = field.name.empty() ? std::string_view(unnamed) : field.name.view();
    // "$<class>@<member>", on the stack when short, unless the caller knows
    // it and its hash: the catalogue declares some four hundred constants at
    // every start.
    char local[96];
    std::string spilled;
    std::string_view global = globalName;
#if !defined(KORVO_ADDRESS_SANITIZER)
    if (global.empty())
#endif
    {
        // Two extra characters, for '$' and '@': class Math, member PI gives "$Math@PI", 4 + 2 + 2
        // = 8 characters, built in the local buffer. A name over 96 characters is built in a heap
        // string.
        const size_t length = name.length() + memberName.size() + 2;
        char* text = local;
        if (length > sizeof local) {
            spilled.resize(length);
            text = spilled.data();
        }
        text[0] = '$';
        std::memcpy(text + 1, name.data(), name.length());
        text[1 + name.length()] = '@';
        std::memcpy(text + 2 + name.length(), memberName.data(), memberName.size());
        global = std::string_view(text, length);
        if (!globalName.empty() && (global != globalName || qestl::HashedText(global).hash != globalHash))
            internalFault("internal error: the global name given for %s is not the one built", field.name.c_str());
    }
    const bool shared = context.sharedModule();
    // A shared module marks the member imported and files it in the built-in statics heap instead
    // of the globals.
    if (shared) field.imported = 1;
    staticMemberHeap(context).findOrCreateBesideHolders(
        globalName.empty() ? qestl::HashedText(global) : qestl::HashedText(globalName, globalHash), member);
    return addStaticConstProperty(memberName, member, true, true, linkName, fresh, unlisted);
}

void ClassObject::noteChainDeclared(uint64_t epoch) {
    noteWrite();
    // A class whose body is not declared yet stays undeclared.
    if (bodyDeclared == 0) return;
    IRObject* above = asObject(baseClass);
    ClassObject* b = base();
    // With no class above it, the chain ends here. If the base's chain is declared in this epoch,
    // the base's rest is taken. A base with no declaration node becomes the rest. A base still
    // being declared leaves this class undeclared.
    if (above == nullptr || !above->isKind(kKindClass)) {
        chainRest = nullptr;
    } else if (b != nullptr && b->chainDeclaredNow(epoch)) {
        chainRest = b->chainRest;
    } else if (!above->declarationNode) {
        chainRest = b;
        if (b == nullptr) return;
    } else {
        return;
    }
    chainDeclared = 1;
    chainEpoch = epoch;
}

bool ClassObject::setBaseClass(const qestl::SmartPtr& baseType, uint32_t access) {
    noteWrite();
    IRObject* t = asObject(baseType);
    ClassObject* b = t ? asClass(t->classRef()) : nullptr;
    // A target that is not a class, or is this class, is refused with nothing changed.
    if (b == nullptr || b == this) return false;
    dynamicMethods.inheritMembers(b->dynamicMethods);
    // A base without static tables gives none: the class's own, if made,
    // inherit from empty tables.
    const Container noStaticMethods{kStaticMethods};
    const Container noStaticProperties{kStaticProperties};
    // Static tables are touched only when either class has them; a base without them is read as an
    // empty local table.
    if (b->ownTables_ != nullptr || ownTables_ != nullptr)
        staticMethods().inheritMembers(b->ownTables_ != nullptr ? b->ownTables_->staticMethods : noStaticMethods);
    dynamicProperties.inheritMembers(b->dynamicProperties);
    if (b->ownTables_ != nullptr || ownTables_ != nullptr)
        staticProperties().inheritMembers(b->ownTables_ != nullptr ? b->ownTables_->staticProperties
                                                                   : noStaticProperties);
    b->noteWrite();
    // Once a class is derived from, its instance layout is treated as fixed.
    b->instanceLayoutFixed = 1;
    baseClass = qestl::SmartPtr(b);
    inheritanceAccess = access;
    shareAnonymousTable(b->anonymousTable());
    operands[5] = Operand();
    operands[5].setObjectRef(baseClass, 0);
    // Inherited methods are only copied here; overriding is resolved in buildMethodTables.
    baseMergePending = 1;
    // Reports whether this class's chain was already declared.
    return chainDeclared != 0;
}

bool ClassObject::buildMethodTables(ModelContext& context) {
    noteWrite();
    const qestl::SmartPtr self(this);
    if (baseMergePending) {
        if (ClassObject* b = base()) {
            const uint32_t errors = context.errorCount();
            const Container noStaticMethods{kStaticMethods};
            // A merge fails when it returns false or when the error count grows during it. The
            // pending flags then stay set.
            if ((b->ownTables_ != nullptr || ownTables_ != nullptr) &&
                (!staticMethods().mergeBaseMethods(
                     self, b->ownTables_ != nullptr ? b->ownTables_->staticMethods : noStaticMethods, context) ||
                 context.errorCount() != errors))
                return false;
            if (!dynamicMethods.mergeBaseMethods(self, b->dynamicMethods, context) || context.errorCount() != errors)
                return false;
            operands[5] = Operand();
            operands[5].setObjectRef(baseClass, 0);
        }
        baseMergePending = methodTablesPending = 0;
    } else if (methodTablesPending) {
        // A class with a base and no merge pending only clears the flag; its tables are not
        // finished.
        if (!baseClass) {
            const uint32_t errors = context.errorCount();
            if (ownTables_ != nullptr &&
                (!ownTables_->staticMethods.finishMethodTable(self, context) || context.errorCount() != errors))
                return false;
            if (!dynamicMethods.finishMethodTable(self, context) || context.errorCount() != errors) return false;
        }
        methodTablesPending = 0;
    }
    return true;
}

void ClassObject::findFinalizer() {
    noteWrite();
    // Asked of every built-in class when it is registered: its names stay
    // unlisted.
    const qestl::SmartPtr* first = dynamicMethods.firstNamed("finalize");
    if (first == nullptr) return;
    const qestl::SmartPtr& method = *first;
    operands[4] = Operand();
    IRObject* finalizer = asObject(method);
    // An imported finalizer is named by a fixed library constant; any other by a reference to the
    // method.
    if (finalizer->imported) operands[4] = Operand(0, kLibraryFinalizer, kTypeInt);
    else operands[4].setObjectRef(method, 0);
    // The runtime calls it on each object it frees: used, though no source
    // names it. (Only this method: a call's use check would mark its class
    // too, which stays warned about when nothing makes its objects.)
    if ((finalizer->flagsB & kFlagHidden) == 0 && (finalizer->flagsA & kFlagUsed) == 0) {
        finalizer->noteWrite();
        finalizer->flagsA |= kFlagUsed;
    }
}

bool ClassObject::isDeclarationPending(const NodeHandle& node) const {
    // Every declaration of a non-package class counts as pending; in a package, only a node whose
    // flag is 1 counts as done.
    if (!isPackage()) return true;
    const uint8_t* state = rareClass().declarationNodeMap.find(node);
    return state == nullptr || *state != 1;
}

void insertThrownClass(std::vector<qestl::SmartPtr>& set, const qestl::SmartPtr& thrown) {
    const IRObject* added = asObject(thrown);
    if (added == nullptr) return;
    auto at = set.begin();
    for (; at != set.end(); ++at) {
        const IRObject* held = asObject(*at);
        if (held == added) return;
        // Kept in ascending serial order without duplicates: into serials 3, 7 a class of serial 5
        // goes between them.
        if (held->serial() > added->serial()) break;
    }
    set.insert(at, thrown);
}

namespace {

// Out of line: the text built inline made every registration slower.
[[gnu::cold, gnu::noinline]] void sayNotRegistered(const ClassObject& owner, const IRObject& method, int fault) {
    const std::string text = formatDiagnostic(diag::MethodNotRegistered,
                                              {owner.name.c_str(), method.name.c_str(), fault});
    // Printed straight to standard output, not counted as a compile error.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

uint64_t registerNativeMethod(ClassObject& owner, ModelContext& context, const BuiltinMethodDecl& decl,
                              qestl::SmartPtr* made) {
    auto* function = new FunctionObject();
    qestl::SmartPtr held = adoptLive(function);
    // The link name is built once, when the record is complete: nothing
    // below reads it before (a catalogue declares about a thousand methods
    // per compilation).
    function->ownerResult.setObject(qestl::SmartPtr(&owner));
    // The list holds no letter, digit or '_': a word is never an operator.
    const char first = decl.name.empty() ? '\0' : decl.name[0];
    // An operator is a name starting with neither a letter, a digit nor '_' that occurs in the
    // operator list.
    if (first != '\0' && !std::isalnum(static_cast<unsigned char>(first)) && first != '_' &&
        std::strstr(kOperatorList, decl.name.c_str()) != nullptr)
        function->flagsA |= kFlagOperator;
    function->modifiers |= 64;
    function->name = decl.name;
    function->type = decl.returnType;
    for (const qestl::SmartPtr& thrown : decl.thrown) function->addThrows(thrown);
    IRObject* returned = asObject(decl.returnType);
    // A method returning an object is marked never nil unless the declaration says otherwise;
    // numbers, booleans and void are not objects.
    if (!decl.noObjectReturn && returned != nullptr && !returned->isNumeric() && !returned->isBool() &&
        !isBuiltin(returned->classRef(), Builtin::Void))
        function->modifiers |= kModNotNil;
    function->parameters.reserve(decl.parameters.size());
    if (decl.distinctParameterNames)
        for (const qestl::SmartPtr& parameter : decl.parameters) function->parameters.pushBack(parameter);
    else
        for (const qestl::SmartPtr& parameter : decl.parameters) function->appendParameter(parameter);
    function->setStatic(decl.isStatic != 0);
    // A static method is always const; an instance method is const only when declared non-virtual.
    function->setConst(decl.isStatic ? true : decl.nonVirtual != 0);
    // Both slots at once: asked for one by one, the second would bring the
    // other eight of the ten with it, for each of a thousand methods.
    function->operands.reserve(2);
    // A native body becomes a system call whose operand 0 later holds the descriptor; a method
    // without one is abstract.
    if (decl.nativeBody) {
        function->opcode = kOpSyscall;
        function->operandCount = 2;
        function->operands[0] = Operand(0);
    } else {
        function->opcode = kOpInterface;
        function->operandCount = 2;
        function->flagsA |= kFlagAbstract;
    }
    function->flagsB |= kFlagHidden;
    function->modifiers |= 64;
    // The class id and the static or dynamic code fill the high 32 bits: class 3, dynamic, gives
    // ((3 << 16) | 16) << 32, and the method's index fills the low bits.
    const uint64_t head = (uint64_t{owner.builtinClassId} << 16 | (decl.isStatic ? 26u : 16u)) << 32;
    // Made here, the method is in no table yet: it is entered without
    // looking for it in all five first.
    Container& methods = decl.isStatic ? owner.staticMethods() : owner.dynamicMethods;
    // A method declared new is appended without a search; otherwise findOrAdd may find an existing
    // entry.
    const Operand slot = decl.newInTable ? methods.appendNew(function->name.view(), held, decl.unlistedUntilAsked)
                                         : methods.findOrAdd(function->name.view(), held);
    if (slot.kind == kErrorOperand) {
        // Not a compile error: the catalogue goes on without this method.
        sayNotRegistered(owner, *function, static_cast<int>(slot.value));
        function->detach();
        // On failure the method is detached, and the error code takes the place of the index.
        return head | static_cast<uint32_t>(slot.value);
    }
    // The slot is the method's index in its table, for static methods and
    // constructors too (whose slot operand is a reference).
    const Container::MemberList& table = (decl.isStatic ? owner.staticMethods() : owner.dynamicMethods).members();
    // Searched from the end: a new method is mostly the last.
    uint32_t index = static_cast<uint32_t>(table.size());
    while (index > 0 && table[index - 1] != held) --index;
    // A method found last in ten entries gives index 9; one not found gets the table size.
    index = index > 0 ? index - 1 : static_cast<uint32_t>(table.size());
    const uint64_t descriptor = head | index;
    function->operands[0].value = static_cast<int64_t>(descriptor);
    takeKnownLinkName(*function, decl.linkName);
    // Operand 1 is the string resource of the link name, which is built just before it.
    function->operands[1] = decl.unlistedLinkName ? context.unlistedStringResource(function->linkName())
                                                  : context.stringResource(function->linkName().view());
    context.appendToThirdList(held);
    if (made != nullptr) *made = held;
    return descriptor;
}

}  // namespace model
