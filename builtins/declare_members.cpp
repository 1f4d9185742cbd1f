/*
 * Turns a parsed member text into the members of a class and keeps the name tables the builtin
 * code works with. BuiltinNames maps qualified names to class objects, with a small cache keyed by
 * the name's address in front of the map, and holds parameter objects shared by name, type and nil
 * flag. declareMembers sizes the owner's tables, then declares the fields, then the constants,
 * then the methods, resolving each named type either to a bound placeholder or through
 * BuiltinNames. fillMethodRecord refills one reused record per method before registerNativeMethod
 * takes it. When the text was generated for exactly this owner, its stored link names and globals
 * are used instead of being built.
 */
#include "builtins/declare_members.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "model/builtin_types.h"
#include "model/ir_object.h"

namespace builtins {

using model::asObject;
using model::ClassObject;
using model::ModelContext;

namespace {

// A name of the text as a string; a generated table's is read in place.
qestl::qestringA nameOf(const MemberText& text, std::string_view name) {
    // Names of a text with staticNames are wrapped where they lie in the table; any other text's
    // names go through the ordinary string constructor.
    return text.staticNames ? qestl::qestringA::ofStaticText(name.data(), name.size()) : qestl::qestringA(name);
}

}  // namespace

qestl::SmartPtr BuiltinNames::find(std::string_view name) const {
    // The cache slot comes from the address of the name's bytes, not their contents: the top six
    // bits of the mixed address give an index from 0 to 63, so a name read again from the same
    // table text usually hits its slot. A hit is still compared by string, so two names sharing a
    // slot only cost a map lookup.
    const uint64_t address = reinterpret_cast<uintptr_t>(name.data());
    const auto*& recent = recent_[(address * 0x9E3779B97F4A7C15ull) >> 58];
    if (recent != nullptr && recent->first == name) return recent->second;
    auto found = byName_.find(name);
    // An unknown name returns an empty pointer and leaves the cache slot as it was.
    if (found == byName_.end()) return qestl::SmartPtr();
    recent = &*found;
    return found->second;
}

qestl::SmartPtr& BuiltinNames::sharedParameter(std::string_view name, const void* type, bool notNilptr) const {
    // Keeps the table at most three quarters full and its size a power of two, which the mask
    // below relies on. The first call grows an empty table to 512 slots. A 512-slot table holds
    // 384 entries; asking for a 385th gives 4 * 385 = 1540 > 1536 and doubles it to 1024.
    if (4 * (parametersHeld_ + 1) > 3 * parameters_.size()) {
        std::vector<SharedParameter> held(std::max<size_t>(512, 2 * parameters_.size()));
        held.swap(parameters_);
        parametersHeld_ = 0;
        // Each held object is put back through this same function; the held count was reset and
        // the table doubled, so reinsertion cannot trigger another growth.
        for (SharedParameter& entry : held)
            if (entry.object) sharedParameter(entry.name, entry.type, entry.notNilptr) = std::move(entry.object);
    }
    // Parameter names are short: their bytes, length and first and last
    // letters mixed with the type's address pick the place.
    uint64_t hash = name.size() * 0x100000001B3ull ^ reinterpret_cast<uintptr_t>(type) ^ (notNilptr ? 0x5bd1e995u : 0);
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    hash *= 0x9E3779B97F4A7C15ull;
    const size_t mask = parameters_.size() - 1;
    // Linear probing from the upper half of the hash; the loop ends because growth always leaves
    // free slots. A free slot is claimed at once and its empty object is returned for the caller
    // to fill. The reference stays valid only until a later call grows the table.
    for (size_t at = static_cast<size_t>(hash >> 32) & mask;; at = (at + 1) & mask) {
        SharedParameter& entry = parameters_[at];
        if (!entry.object) {
            entry.name = name;
            entry.type = type;
            entry.notNilptr = notNilptr;
            ++parametersHeld_;
            return entry.object;
        }
        // A match needs the same type address, the same nil flag and an equal name, so one name
        // used with two types holds two entries.
        if (entry.type == type && entry.notNilptr == notNilptr && entry.name == name) return entry.object;
    }
}

qestl::SmartPtr resolveNamedMemberType(ModelContext& context, const BuiltinNames& names,
                                       std::span<const qestl::SmartPtr> bound, const MemberType& type) {
    qestl::SmartPtr resolved;
    // A placeholder index inside the bound list wins over the name; an unbound call or an index
    // beyond the list falls back to the registered names.
    if (type.placeholder >= 0 && static_cast<size_t>(type.placeholder) < bound.size())
        resolved = bound[static_cast<size_t>(type.placeholder)];
    else
        resolved = names.find(type.name);
    // An unknown type name is a fault in the built-in texts themselves, so the process stops
    // instead of declaring a member with no type.
    if (!resolved) {
        std::fprintf(stderr, "built-in member text names an unknown type: %.*s\n", static_cast<int>(type.name.size()),
                     type.name.data());
        std::abort();
    }
    // Each "[]" of the text adds one level: "int[][]" resolves int, then its array type, then the
    // array type of that.
    for (uint8_t i = 0; i < type.arrayDepth; ++i) resolved = context.arrayTypeOf(resolved);
    return resolved;
}

void fillMethodRecord(model::BuiltinMethodDecl& record, ModelContext& context, const MemberText& text,
                      const MemberMethod& method, const BuiltinNames& names, std::span<const qestl::SmartPtr> bound) {
    // The record is reused from method to method: cleared in place, its
    // buffers kept.
    record.name = nameOf(text, method.name);
    // Without a result the return type stays an empty pointer.
    record.returnType = method.hasResult ? resolveMemberType(context, names, bound, method.result) : qestl::SmartPtr();
    record.parameters.clear();
    record.thrown.clear();
    for (const MemberParameter& parameter : text.parametersOf(method)) {
        const qestl::SmartPtr type = resolveMemberType(context, names, bound, parameter.type);
        record.parameters.push_back(names.parameter(
            parameter.name, type, parameter.notNilptr,
            [&] {
                // A template instance's bound types are not those the table was written for, and a
                // parameter without a stored link name has none to take, so both cases build the
                // object the ordinary way.
                if (parameter.linkName.empty() || !bound.empty())
                    return model::makeNamedObject(nameOf(text, parameter.name), model::kKindVariable, type,
                                                  parameter.notNilptr ? 1 : 0);
                // As makeNamedObject makes it, with the link name of the table.
                auto* made = new model::IRObject(std::string_view(), model::kKindVariable, type,
                                                 parameter.notNilptr ? 1 : 0);
                qestl::SmartPtr held = model::adoptLive(made);
                made->name = nameOf(text, parameter.name);
                model::takeKnownLinkName(*made, parameter.linkName);
                return held;
            },
            bound.empty() ? parameter.number : uint16_t{0}));
    }
    // One insertThrownClass call per thrown type, in the text's order.
    for (const MemberType& thrown : text.thrownOf(method))
        model::insertThrownClass(record.thrown, resolveMemberType(context, names, bound, thrown));
    record.nativeBody = !method.isAbstract;
    record.isStatic = method.isStatic;
    record.nonVirtual = method.isFinal;
    record.noObjectReturn = method.noObjectReturn;
    // These are reset here so that a record filled by fillMethodRecord alone has no link name and
    // is neither fresh nor unlisted; declareMembers sets them again afterwards.
    record.linkName = {};
    record.newInTable = false;
    record.unlistedUntilAsked = false;
    record.unlistedLinkName = false;
    // A text that names a parameter twice does not read.
    record.distinctParameterNames = true;
}

namespace {

// Builds a static constant whose immediate value is marked constant and hands it to the owner.
// With a linked row the table's global name and hash go along; otherwise only the optional link
// name and the two flags do.
void declareConstant(ModelContext& context, ClassObject& owner, const qestl::qestringA& name,
                     const qestl::SmartPtr& type, uint32_t kind, uint64_t bits, std::string_view linkName = {},
                     bool fresh = false, bool unlisted = false, const MemberConstant* linked = nullptr) {
    // Made without a link name: the class builds it when it takes the
    // member, owner included.
    qestl::SmartPtr member = model::adoptLive(new model::IRObject(std::string_view(), model::kKindVariable, type, 0));
    asObject(member)->name = name;
    asObject(member)->setConstantValue(model::makeImmediate(static_cast<int64_t>(bits), kind), true);
    if (linked != nullptr)
        owner.addStaticMember(context, member, linkName, fresh, unlisted, linked->globalName, linked->globalHash);
    else owner.addStaticMember(context, member, linkName, fresh, unlisted);
}

}  // namespace

void declareCharConstant(ModelContext& context, ClassObject& owner, const qestl::qestringA& name, uint16_t value) {
    // A char value is zero-extended: 65535 stays 65535.
    declareConstant(context, owner, name, context.builtins().charType, model::kTypeChar, value);
}

void declareIntConstant(ModelContext& context, ClassObject& owner, const qestl::qestringA& name, int32_t value) {
    // The int is sign-extended through int64, so -1 becomes a value with all 64 bits set.
    declareConstant(context, owner, name, context.builtins().intType, model::kTypeInt,
                    static_cast<uint64_t>(static_cast<int64_t>(value)));
}

void declareDoubleConstant(ModelContext& context, ClassObject& owner, const qestl::qestringA& name, double value) {
    // A double is stored as its exact bit pattern.
    declareConstant(context, owner, name, context.builtins().doubleType, model::kTypeDouble,
                    std::bit_cast<uint64_t>(value));
}

void declareMembers(ClassObject& owner, ModelContext& context, const MemberText& text, const BuiltinNames& names,
                    std::span<const qestl::SmartPtr> bound) {
    // The tables are sized once for the text rather than grown name by name.
    size_t statics = 0;
    // Counts static methods so the static and instance method tables are each reserved once: five
    // methods of which two are static reserve 2 and 3 names.
    for (const MemberMethod& method : text.methods) statics += method.isStatic ? 1 : 0;
    if (!text.fields.empty()) owner.dynamicProperties.reserveNames(text.fields.size());
    // Constants of a text that names no two alike, declared into an empty
    // static property table, are each new there.
    const bool freshConstants = text.distinctMethods && bound.empty() &&
                                (owner.staticPropertiesIfMade() == nullptr ||
                                 owner.staticPropertiesIfMade()->members().empty());
    // When names are listed only when asked, fresh constants are declared unlisted and the static
    // property table is not reserved ahead.
    const bool unlistedConstants = freshConstants && names.listsNamesWhenAsked();
    if (!unlistedConstants && !text.constants.empty()) owner.staticProperties().reserveNames(text.constants.size());
    // Methods of a text that names no two alike, declared into empty tables
    // of a class bound to nothing, are each new there.
    const bool fresh = text.distinctMethods && bound.empty() &&
                       (owner.staticMethodsIfMade() == nullptr || owner.staticMethodsIfMade()->members().empty()) &&
                       owner.dynamicMethods.members().empty();
    const bool unlisted = fresh && names.listsNamesWhenAsked();
    if (!unlisted && statics != 0) owner.staticMethods().reserveNames(statics);
    if (!unlisted && statics != text.methods.size()) owner.dynamicMethods.reserveNames(text.methods.size() - statics);
    // The generated tables hold the members' link names for the class they
    // were written for: a thousand names are not built at every start.
    const bool linked = !text.ownerLink.empty() && bound.empty() && owner.linkName().view() == text.ownerLink;
    for (const MemberField& field : text.fields) {
        const qestl::SmartPtr type = resolveMemberType(context, names, bound, field.type);
        // A field without a stored link name, or any field outside a linked text, goes the
        // ordinary way.
        if (!linked || field.linkName.empty()) {
            owner.addNativeProperty(model::makeNamedObject(nameOf(text, field.name), model::kKindVariable, type, 0),
                                    field.isFinal);
            continue;
        }
        // As makeNamedObject makes it, its link name taken with its owner.
        qestl::SmartPtr made = model::adoptLive(new model::IRObject(std::string_view(), model::kKindVariable, type, 0));
        asObject(made)->name = nameOf(text, field.name);
        owner.addNativeProperty(made, field.isFinal, field.linkName);
    }
    const model::BuiltinTypes& types = context.builtins();
    for (const MemberConstant& constant : text.constants) {
        const qestl::qestringA name = nameOf(text, constant.name);
        // Outside a linked text no link name is passed; known is set only for constants whose row
        // names a global.
        const std::string_view link = linked ? constant.linkName : std::string_view();
        const MemberConstant* known = linked && !constant.globalName.empty() ? &constant : nullptr;
        switch (constant.kind) {
        case ConstantKind::Int:
            declareConstant(context, owner, name, types.intType, model::kTypeInt,
                            static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(constant.bits))), link,
                            freshConstants, unlistedConstants, known);
            break;
        case ConstantKind::Char:
            declareConstant(context, owner, name, types.charType, model::kTypeChar,
                            static_cast<uint16_t>(constant.bits), link, freshConstants, unlistedConstants, known);
            break;
        case ConstantKind::Double:
            declareConstant(context, owner, name, types.doubleType, model::kTypeDouble, constant.bits, link,
                            freshConstants, unlistedConstants, known);
            break;
        }
    }
    // One record serves every method, so fillMethodRecord reuses its buffers.
    model::BuiltinMethodDecl record;
    for (const MemberMethod& method : text.methods) {
        fillMethodRecord(record, context, text, method, names, bound);
        // The per-text settings are applied after the fill, which resets them.
        if (linked) record.linkName = method.linkName;
        record.newInTable = fresh;
        record.unlistedUntilAsked = unlisted;
        record.unlistedLinkName = names.listsNamesWhenAsked();
        model::registerNativeMethod(owner, context, record);
    }
}

}  // namespace builtins
