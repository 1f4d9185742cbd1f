/*
 * IRObject is the model's named entity: a kind, a type reference, modifiers, an owner and lazily
 * made rare fields. Its link name is derived from type, owner and name (or template and
 * arguments), and each setter that changes one of these rebuilds it. Serials come from one
 * creation counter, which loaded library identities push forward. Type queries go through
 * valueType, the class of the declared type. Free helpers map types to data type codes and pick
 * the wider numeric type.
 */
#include "model/ir_object.h"

#include <cstring>
#include <iterator>
#include <utility>

#include "foundation/crc32.h"
#include "foundation/creation_serials.h"
#include "model/builtin_types.h"
#include "model/kept_objects.h"
#include "model/model_context.h"
#include "model/opcodes.h"

namespace model {
namespace {

// Identities this far above any count of objects come from crafted files:
// the serials do not move past them (they could wrap).
constexpr uint64_t kLargestReservedIdentity = uint64_t(1) << 48;

// Null gives false, so callers can pass an empty type.
bool nameIs(const IRObject* object, const char* text) { return object && object->name.view() == text; }

}  // namespace

uint64_t serialMark() { return qestl::creationSerialMark(); }

void restartSerialsAt(uint64_t mark) { qestl::restartCreationSerialsAt(mark); }

// Each object takes the next creation serial.
IRObject::IRObject() : serial_(qestl::nextCreationSerial()) {}

IRObject::IRObject(std::string_view text, uint32_t code, const qestl::SmartPtr& declared, uint8_t modifierByte)
    : name(text), serial_(qestl::nextCreationSerial()) {
    kind = code;
    // The modifier byte lands in bits 4-11 of modifiers; a variable also gets the object-record
    // opcode.
    modifiers = static_cast<uint32_t>(modifierByte) << 4;
    type = declared;
    if (code == kKindVariable) opcode = kOpObjectRecord;
}

IRObject::~IRObject() = default;

// With the serial mark at 100, reading identity 500 restarts serials at 500. An identity at or
// above 2^48 moves nothing.
void IRObject::setLibraryIdentity(uint64_t identity) {
    noteWrite();
    Rare& fields = editRare();
    fields.libraryIdentity = identity;
    fields.fromLibrary = true;
    // Objects made after the load get serials past every identity read, so
    // the program's own records never take a library's identity.
    if (identity < kLargestReservedIdentity && qestl::creationSerialMark() < identity)
        qestl::restartCreationSerialsAt(identity);
}

qestl::SmartPtr makeObject(std::string_view name, uint32_t kind, const qestl::SmartPtr& type, uint8_t modifiers) {
    auto* object = new IRObject(name, kind, type, modifiers);
    qestl::SmartPtr ref = adoptLive(object);
    // Only an unnamed plain variable defers its link name; buildDeferredLinkName writes the "T@/"
    // form when it is needed.
    if (name.empty() && kind == kKindVariable && modifiers == 0) object->linkNameDeferred = 1;
    else object->buildLinkName();
    return ref;
}

qestl::SmartPtr makeNamedObject(const qestl::qestringA& name, uint32_t kind, const qestl::SmartPtr& type,
                                uint8_t modifiers) {
    // The name is set after construction, so the link name is built once, from the full name.
    auto* object = new IRObject(std::string_view(), kind, type, modifiers);
    qestl::SmartPtr ref = adoptLive(object);
    object->name = name;
    object->buildLinkName();
    return ref;
}

void IRObject::detach() {
    // A kept object is left whole.
    if (kept) return;
    detachObjectRef(type);
    detachObjectRef(classField);
    if (constant.made()) constant.edit().releaseObject();
    if (rare_.made()) rare_.edit().lockOperand.releaseObject();
    if (rare_.made()) {
        detachObjectRef(rare_.edit().templateOrigin);
        detachObjectRef(rare_.edit().builtinTemplate);
    }
    // The declaration node's children and operands are cleared before the handle is dropped.
    if (qeAbstractNode* node = declarationNode.get()) {
        node->clearChildren();
        node->operands.clear();
    }
    declarationNode.reset();
    if (rare_.made()) detachObjectRef(rare_.edit().thisObject);
    if (rare_.made()) rare_.edit().templateNode.reset();
}

bool IRObject::Rare::operator==(const Rare& other) const {
    // lockOperand is compared byte by byte, and the reference fields by pointer.
    return altName == other.altName && templateNode.get() == other.templateNode.get() &&
           templateOrigin.get() == other.templateOrigin.get() && builtinTemplate.get() == other.builtinTemplate.get() &&
           instanceBuilder == other.instanceBuilder && instanceHook == other.instanceHook &&
           std::memcmp(&lockOperand, &other.lockOperand, sizeof lockOperand) == 0 && lockMode == other.lockMode &&
           libraryNumber == other.libraryNumber && builtinRefKey == other.builtinRefKey &&
           memberLink == other.memberLink && thisObject.get() == other.thisObject.get() &&
           libraryIdentity == other.libraryIdentity && fromLibrary == other.fromLibrary;
}

uint32_t IRObject::signatureHash(uint32_t seed) const {
    const qestl::qestringA& text = linkName();
    // A CRC-32 of the link name, continued from seed.
    return qestl::crc32Update(text.data(), text.length(), seed);
}

uint32_t IRObject::cachedHash() {
    // 0 means not yet computed, so a link name whose hash is 0 is hashed again on each call.
    if (hashCache == 0) {
        noteWrite();
        hashCache = signatureHash(0);
    }
    return hashCache;
}

void IRObject::setName(std::string_view text) {
    noteWrite();
    name.assign(text.data(), text.size());
    buildLinkName();
}

void IRObject::setAltName(std::string_view text) {
    editRare().altName.assign(text.data(), text.size());
    buildLinkName();
}

void IRObject::setType(const qestl::SmartPtr& newType) {
    noteWrite();
    type = newType;
    buildLinkName();
}

void IRObject::setOwner(const IRResult& descriptor) {
    noteWrite();
    // A class declared at the top has no owner: a million of them each made
    // a descriptor of 160 bytes that read as none.
    if (ownerResult.made() || !descriptor.isUnset()) ownerResult.set(descriptor);
    buildLinkName();
}

// A variable or function not made from a template is "L_T@", then the owner's link name, "/" and
// altName or name. A variable x of type "L_T" owned by "L_C" gives "L_T@L_C/x". A template
// instance is the origin's link name followed by "<args>". Const appends "#C".
void IRObject::writeLinkName(qestl::qestringA& text) const {
    // A template instance is named by its template and arguments alone.
    const bool templated = isTemplateInstance() || hasBuiltinTemplate();
    if (!templated && (kind == kKindVariable || kind == kKindFunction)) {
        qestl::SmartPtr declared = kind == kKindVariable ? valueType() : returnType();
        if (IRObject* t = asObject(declared)) {
            text.append(t->linkName());
            text.append("@");
        }
    }
    if (!templated) {
        if (IRObject* holder = ownerObject()) text.append(holder->linkName());
        text.append("/");
        text.append(rare().altName.empty() ? name : rare().altName);
    } else {
        IRObject* origin = asObject(rare().templateOrigin ? rare().templateOrigin : rare().builtinTemplate);
        if (origin != nullptr) text.append(origin->linkName().c_str());
        text.append("<");
        for (size_t i = 0; i < templateArguments.size(); ++i) {
            if (i) text.append(",");
            if (IRObject* argument = templateArguments[i].objectPtr()) text.append(argument->linkName());
        }
        text.append(">");
    }
    if (isConst()) text.append("#C");
}

// The name as it was when the value was made, unnamed, without owner and
// not yet const: a change that remakes the name ends the deferral first.
void IRObject::buildDeferredLinkName() {
    qestl::qestringA text;
    if (IRObject* t = asObject(valueType())) {
        text.append(t->linkName());
        text.append("@");
    }
    text.append("/");
    takeLinkName(text);
}

void IRObject::buildLinkName() {
    LinkNameText room;
    qestl::qestringA& text = room.text();
    writeLinkName(text);
    takeLinkName(text);
}

// Any shows as "Object". An operator function gets "operator" in front of its name with one
// trailing 'b' dropped, so "+=b" gives "operator+=". A class made of a template shows as
// "Origin<A,B>", and the name "*" also shows as "Object".
qestl::qestringA IRObject::displayName() const {
    qestl::qestringA text = getName();
    if (isBuiltin(this, Builtin::Any)) return qestl::qestringA("Object");
    if (kind == kKindFunction && (flagsA & kFlagOperator)) {
        qestl::qestringA shown("operator");
        size_t length = text.length();
        if (length > 0 && text[length - 1] == 'b') --length;
        shown.append(text.data(), length);
        text = shown;
    } else if (kind == kKindClass && madeOfTemplate()) {
        IRObject* origin = asObject(rare().templateOrigin ? rare().templateOrigin : rare().builtinTemplate);
        text = origin ? origin->displayName() : qestl::qestringA();
        text.append("<");
        for (size_t i = 0; i < templateArguments.size(); ++i) {
            if (i) text.append(",");
            if (IRObject* argument = templateArguments[i].objectPtr()) text.append(argument->displayName());
        }
        text.append(">");
    }
    if (text.view() == "*") return qestl::qestringA("Object");
    return text;
}

bool IRObject::isArray() const {
    // Only a variable can be an array; the answer comes from the class of its type.
    if (kind != kKindVariable) return false;
    IRObject* t = asObject(valueType());
    return t != nullptr && t->isArray();
}

bool IRObject::isPodType() const {
    if (kind != kKindVariable) return false;
    IRObject* t = asObject(type);
    return t != nullptr && t->isPodType();
}

// The size is read from the type's name: byte and bool are 1, char and short 2, int and float 4,
// long and double 8, and any other name is 0.
uint32_t IRObject::primitiveSize() const {
    const IRObject* t = asObject(type);
    if (nameIs(t, "byte") || nameIs(t, "bool")) return 1;
    if (nameIs(t, "char") || nameIs(t, "short")) return 2;
    if (nameIs(t, "int") || nameIs(t, "float")) return 4;
    if (nameIs(t, "long") || nameIs(t, "double")) return 8;
    return 0;
}

qestl::SmartPtr IRObject::typeOfType() const {
    if (kind != kKindVariable) return {};
    IRObject* t = asObject(type);
    return t ? t->valueType() : qestl::SmartPtr();
}

qestl::SmartPtr IRObject::valueType() const {
    // Only variables and functions have a value type: the class of their declared type.
    if (kind != kKindVariable && kind != kKindFunction) return {};
    IRObject* t = asObject(type);
    return t ? qestl::SmartPtr(t->classRef()) : qestl::SmartPtr();
}

bool IRObject::isNumeric() const {
    // A class is numeric at rank 1 or more, an array never, and anything else by the rank of its
    // value type.
    if (kind == kKindClass) return numericRank >= 1;
    if (kind == kKindArray) return false;
    IRObject* t = asObject(valueType());
    return t != nullptr && t->numericRank > 0;
}

bool IRObject::isString() const {
    if (kind == kKindClass) return isBuiltin(this, Builtin::String);
    if (kind == kKindArray) return false;
    return isBuiltin(asObject(valueType()), Builtin::String);
}

bool IRObject::isBool() const {
    if (kind == kKindClass) return isBuiltin(this, Builtin::Bool);
    if (kind == kKindArray) return false;
    return isBuiltin(asObject(valueType()), Builtin::Bool);
}

Operand IRObject::makeObjectOperand() {
    Operand operand;
    operand.setObjectRef(selfRef(), 0);
    return operand;
}

bool IRObject::isAbstractMethod() const {
    return (kind == kKindFunction || kind == kKindOperator) && (flagsA & kFlagAbstract) != 0;
}

bool IRObject::isInterface() const {
    // A class with a declaration node reads the interface bit from the node's flags, which take
    // precedence over its modifiers.
    if (kind == kKindClass && declarationNode) return (declarationNode.flags() & kModInterface) != 0;
    return (modifiers & kModInterface) != 0;
}

bool IRObject::sameType(const IRObject* other) {
    if (other == nullptr) return false;
    // Types match when both resolve to the same class.
    return classRef() == const_cast<IRObject*>(other)->classRef();
}

qestl::SmartPtr IRObject::selfRef(uint32_t&) { return selfRef(); }

bool IRObject::encloses(const IRObject* other) const {
    auto* self = const_cast<IRObject*>(this);
    // True when any owner up the other object's chain has this object's class.
    for (IRObject* holder = other ? other->ownerObject() : nullptr; holder != nullptr; holder = holder->ownerObject())
        if (self->sameType(holder)) return true;
    return false;
}

bool IRObject::isStaticContext() const {
    if (isStatic()) return true;
    IRObject* holder = ownerObject();
    // Without an owner, or inside an instance or a package, the object counts as static context.
    return holder == nullptr || holder->isInstance() || holder->isPackage();
}

void IRObject::changeModifiers(uint32_t setMask, uint32_t clearMask) {
    noteWrite();
    if (setMask) modifiers |= setMask;
    if (clearMask) modifiers &= ~clearMask;
}

void IRObject::inheritValueState(IRObject& other) {
    noteWrite();
    // Objects of the same class keep their own state bits.
    if (sameType(&other)) return;
    uint32_t bits = other.modifiers & kStateMask;
    // No state bits on the source become undetermined, and undetermined drops kStateOther.
    if (bits == 0) bits = kStateUndetermined;
    if (bits & kStateUndetermined) bits &= ~kStateOther;
    modifiers = (modifiers & ~kStateMask) | bits;
}

qestl::SmartPtr IRObject::instantiate(ModelContext& context, IRValueList& arguments, const NodeHandle& node) {
    // Without an instance builder the result is an empty reference.
    return rare().instanceBuilder ? rare().instanceBuilder(*this, context, arguments, node) : qestl::SmartPtr();
}

void IRObject::runInstanceHook(ModelContext& context, IRResult& result, const NodeHandle& node) {
    if (rare().instanceHook) rare().instanceHook(*this, context, result, node);
}

namespace {

// The data type of a value of type t; Method and Field only when asked.
// The built-in types are plain classes (makeClass), each its own class
// reference; an array type is its own too, and no built-in.
uint8_t codeOfType(IRObject* t, bool methodsAndFields) {
    IRObject* own = t->classRef();
    // A type with no class reference is a plain object.
    if (own == nullptr) return kTypeObject;
    switch (own->builtinTag()) {
    case Builtin::Byte: return kTypeByte;
    case Builtin::Bool: return kTypeBool;
    case Builtin::Char: return kTypeChar;
    case Builtin::Short: return kTypeShort;
    case Builtin::Long: return kTypeLong;
    case Builtin::Int: return kTypeInt;
    case Builtin::Float: return kTypeFloat;
    case Builtin::Double: return kTypeDouble;
    case Builtin::String: return kTypeString;
    case Builtin::Method: return methodsAndFields ? kTypeMethod : kTypeObject;
    case Builtin::Field: return methodsAndFields ? kTypeField : kTypeObject;
    default: return kTypeObject;
    }
}

}  // namespace

uint8_t typeCodeOf(const IRObject* object) {
    if (object == nullptr) return 0;
    // A function's code comes from its return type and anything else's from its value type; 0 when
    // there is none.
    IRObject* t = asObject(object->isFunction() ? object->returnType() : object->valueType());
    return t ? codeOfType(t, false) : 0;
}

uint8_t dataTypeOfType(IRObject* type) { return type ? codeOfType(type, false) : static_cast<uint8_t>(kTypeObject); }

void setDataTypeFromValue(Operand& operand, const IRObject* object) {
    IRObject* t = object ? asObject(object->valueType()) : nullptr;
    // Method and Field codes are given only here.
    operand.dataType = t ? codeOfType(t, true) : 0u;
}

qestl::SmartPtr widerNumericType(const qestl::SmartPtr& left, const qestl::SmartPtr& right,
                                 const qestl::SmartPtr& intType) {
    IRObject* l = asObject(left);
    IRObject* r = asObject(right);
    // Two enums combine as int.
    if (l && r && l->isEnum() && r->isEnum()) return intType;
    // On equal ranks, or when either side is missing, the right side wins. A result ranked below
    // int becomes int: byte with short gives int, and int with double gives double.
    const qestl::SmartPtr& wider = (l && r && l->numericRank > r->numericRank) ? left : right;
    IRObject* w = asObject(wider);
    IRObject* i = asObject(intType);
    if (w && i && w->numericRank < i->numericRank) return intType;
    return wider;
}

}  // namespace model

namespace model {

// Null gives 255. An array gives its element's code with 0xF0 set, so element code 4 gives 0xF4.
// Void gives 15, and a type code from 1 to 9 is kept as it is. Any, or a type with no id, no
// built-in key and no built-in flag, gives 0, and any other built-in gives 255.
uint8_t podTypeCode(IRObject* type, bool array) {
    if (type == nullptr) return 255;
    if (array) return podTypeCode(type, false) | 0xF0;
    if (isBuiltin(type, Builtin::Void)) return 15;
    if (type->typeCode >= 1 && type->typeCode <= 9) return type->typeCode;
    const bool builtin = type->id() != 0 || type->builtinRefKey() != 0 || (type->flagsB & kFlagByBuiltinId);
    if (isBuiltin(type, Builtin::Any) || !builtin) return 0;
    return 255;
}

}  // namespace model
