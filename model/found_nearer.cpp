#include "model/found_nearer.h"

#include <typeinfo>

#include "model/candidate_rank.h"
#include "model/class_object.h"

namespace model {

// Out of line, so that the tables' lookups are written out in it: the
// lookup it is asked from is too long for them to be written out there.
bool foundNearerThan(ModelContext& context, IRObject& scope, const qestl::HashedText& name) {
    if (context.candidateCount() == 0 || typeid(scope) != typeid(ClassObject)) return false;
    const auto& klass = static_cast<const ClassObject&>(scope);
    if (klass.kind == kKindVariable || klass.builtinTag() != Builtin::None || klass.isEnum() ||
        context.templateMethodsListed() || name.text == "super")
        return false;
    if (klass.dynamicProperties.indexesOf(name) != nullptr || klass.dynamicMethods.indexesOf(name) != nullptr)
        return false;
    const Container* staticProperties = klass.staticPropertiesIfMade();
    const Container* staticMethods = klass.staticMethodsIfMade();
    const Container* arguments = klass.templateArgumentTableIfMade();
    if ((staticProperties != nullptr && staticProperties->indexesOf(name) != nullptr) ||
        (staticMethods != nullptr && staticMethods->indexesOf(name) != nullptr) ||
        (arguments != nullptr && arguments->indexesOf(name) != nullptr))
        return false;
    return klass.rareClass().captureContainer == nullptr && hidesOuterScopes(context);
}

}  // namespace model
