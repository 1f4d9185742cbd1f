/*
 * Keeps a small direct-mapped record of names a class was found to offer nothing for. noteNothing
 * fills the slot picked from the class's address and the name's hash, overwriting whatever it
 * held. offersNothing answers yes only when the class pointer, its serial, the hash, the flags and
 * the text all match. The stamp must also still match: the summed member count of the class's
 * tables. stampOf returns kNotKept for a class with an owner or a capture container, or while
 * template methods are listed, so such a class is never noted.
 */
#include "model/class_miss_cache.h"

#include <cstring>
#include <typeinfo>

#include "model/builtin_types.h"
#include "model/class_object.h"
#include "model/model_context.h"

namespace model {

size_t ClassMissCache::stampOf(const ModelContext& context, const IRObject& scope) {
    // What may change while the program is compiled, of what
    // ClassObject::bindHere asks besides the class's tables: the template
    // methods of the class and its bases, the captures and the scopes
    // around it.
    const auto& c = static_cast<const ClassObject&>(scope);
    if (context.templateMethodsListed() || scope.ownerObject() != nullptr || c.rareClass().captureContainer != nullptr)
        return kNotKept;
    const Container* staticProperties = c.staticPropertiesIfMade();
    const Container* staticMethods = c.staticMethodsIfMade();
    const Container* arguments = c.templateArgumentTableIfMade();
    // Example: two dynamic methods, three dynamic properties and no static tables give a stamp of
    // 5; adding a property makes it 6, and the noted answer stops matching.
    return (staticProperties ? staticProperties->members().size() : 0) +
           (staticMethods ? staticMethods->members().size() : 0) + c.dynamicProperties.members().size() +
           c.dynamicMethods.members().size() + (arguments ? arguments->members().size() : 0);
}

size_t ClassMissCache::slotOf(const IRObject& scope, size_t hash) {
    // Drops the four low address bits, multiplies so the rest reach the high bits, and mixes in
    // the name's hash; the top half is then masked to one of the 64 slots.
    const uint64_t mixed = (reinterpret_cast<uintptr_t>(&scope) >> 4) * 0x9E3779B97F4A7C15ull ^ hash;
    return static_cast<size_t>(mixed >> 32) & (kSlots - 1);
}

bool ClassMissCache::offersNothing(const ModelContext& context, const IRObject& scope, const qestl::HashedText& name,
                                   uint32_t flags) const {
    // No slots means nothing was ever noted, so every question is asked in full.
    if (slots_ == nullptr) return false;
    const Slot& slot = slots_[slotOf(scope, name.hash)];
    if (slot.scope != &scope || slot.serial != scope.serial() || slot.hash != name.hash || slot.flags != flags ||
        !qestl::sameText(std::string_view(slot.text, slot.size), name.text))
        return false;
    // The stamp is worked out again on each hit; tables that grew since make the slot answer no.
    return slot.stamp == stampOf(context, scope);
}

void ClassMissCache::noteNothing(const ModelContext& context, const IRObject& scope, const qestl::HashedText& name,
                                 uint32_t flags) {
    // What never changes for the class: the built-in members of four
    // classes, an enum's two operations, "super".
    if (name.text.size() > kLongestName || typeid(scope) != typeid(ClassObject) || scope.kind != kKindClass ||
        scope.builtinTag() != Builtin::None || scope.isEnum() || name.text == "super")
        return;
    const size_t stamp = stampOf(context, scope);
    if (stamp == kNotKept) return;
    // Value-initialized, so every slot starts with a null scope and matches no class.
    if (slots_ == nullptr) slots_.reset(new Slot[kSlots]());
    Slot& slot = slots_[slotOf(scope, name.hash)];
    slot.scope = &scope;
    slot.serial = scope.serial();
    slot.stamp = stamp;
    slot.hash = name.hash;
    slot.flags = flags;
    // Fits in a byte because names longer than kLongestName returned early.
    slot.size = static_cast<uint8_t>(name.text.size());
    std::memcpy(slot.text, name.text.data(), name.text.size());
}

}  // namespace model
