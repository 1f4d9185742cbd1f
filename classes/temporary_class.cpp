// The class body of `new T(...) { ... }`: an anonymous class derived from T,
// declared and compiled where the expression stands. It may capture the
// locals of the enclosing function; its name is made from the position of
// the expression.
#include <algorithm>
#include <optional>
#include <string>

#include "classes/compile_class.h"
#include "codegen/compile_context.h"
#include "codegen/compile_utilities.h"
#include "declare/declaration_entries.h"
#include "declare/declaration_state.h"
#include "diagnostics/diagnostics.h"
#include "model/class_object.h"
#include "model/declaration_views.h"
#include "model/instance_object.h"
#include "statements/compile_walk.h"

namespace {

// A bit of the innermost scope's lookup mode; clear without a scope.
bool innermostModeBit(const CompileContext& context, uint32_t bit) {
    const ScopeRecord* record = context.lookup().scopes().records.empty() ? nullptr
                                                                          : &context.lookup().scopes().records.back();
    return record != nullptr && (record->mode & bit) != 0;
}

// Whether the code being compiled lies in the body of a template method's
// instance: its function, or one that owns the function's class (a method
// of an anonymous class made there), was declared from a clone that keeps
// the template parameter list.
bool inTemplateInstance(const CompileContext& context) {
    const model::StackFrame* frame = context.lookup().scopes().frame.get();
    for (model::IRObject* object = frame != nullptr ? model::asObject(frame->owner) : nullptr; object != nullptr;
         object = object->ownerObject()) {
        if (object->isFunction() && model::IRFunction(object->declarationNode.node()).isTemplate()) return true;
    }
    return false;
}

// Every instance of a template method compiles its own copy of the body,
// so an anonymous class written there is made once per instance, each
// with the name of the same position, in the same scope (the method's
// class, or the global one; for an anonymous class made in a method of
// one made there, the table its base chain shares). Each copy captures
// its own instance's frame and may use the instance's type arguments, so
// it stays a class of its own: the first keeps the position's name, the
// later ones number it ("$2", "$3", ...) in the order the instances are
// compiled.
void nameApartFromEarlierInstances(CompileContext& context, model::ClassObject& klass, bool isStatic) {
    if (!inTemplateInstance(context)) return;
    ScopeChain& scopes = context.lookup().scopes();
    if (!scopes.classNameTaken(klass.name.view(), klass, isStatic)) return;
    const std::string base(klass.name.view());
    const auto numbered = [&](uint32_t copy) { return base + "$" + std::to_string(copy); };
    const void* scope = scopes.records.empty() ? nullptr : scopes.innermostClass();
    uint32_t& last = declarationState(context).anonymousCopies[{scope, isStatic, base}];
    // Every number below the last one given is taken; one that is not
    // means the key's class went and another took its place.
    uint32_t copy = last > 2 && !scopes.classNameTaken(numbered(last - 1), klass, isStatic) ? 2 : std::max(last, 2u);
    while (scopes.classNameTaken(numbered(copy), klass, isStatic)) ++copy;
    last = copy;
    klass.setName(numbered(copy));
}

}  // namespace

int32_t compileTemporaryClass(CompileContext& context, model::IRObject*, const StatementNode& node, qestl::SmartPtr&,
                              uint32_t, bool global) {
    if (!node) return 0;
    const model::IRTemporaryClass view(node);
    const bool classScope = innermostModeBit(context, 1);
    bool isStatic = classScope;
    if (context.lookup().scopes().declarationMode() == kDeclareMember && !isStatic && node->hasAnnotation("Native")) {
        context.reportError(diag::NativeNotStatic, node);
        return 0;
    }

    qestl::SmartPtr classRef;
    model::Operand registration;
    ClosureCapture capture;
    if (model::asClass(static_cast<model::IRObject*>(node->owner())) != nullptr) {
        classRef = qestl::SmartPtr(node->owner());
        registration.setObjectRef(classRef, 0);
    } else {
        classRef = model::makeClass(view.name().view(), context.builtins().classType);
        auto* klass = classRef.as<model::ClassObject>();
        klass->changeModifiers(0, model::kModPackage | model::kModInterface | model::kModEnum);
        klass->anonymous = 1;
        capture.begin(context, classRef);
        // The initialiser, laid out with the body, opens the closure of a
        // class that captured the frame; the capture's end confirms it.
        klass->capturesSlots = klass->rareClass().captureContainer != nullptr ? 1 : 0;
        klass->setDeclarationNode(node);
        klass->sourceNode = node;
        const qestl::SmartPtr scope = context.currentScopeObject();
        klass->setOwner(model::IRResult(scope));
        // Declared in a class scope (lookup mode 1) the class is static,
        // in an object scope (mode 3) it is not.
        if (!context.lookup().scopes().records.empty()) isStatic = !innermostModeBit(context, 2);
        nameApartFromEarlierInstances(context, *klass, isStatic);
        klass->buildLinkName();
        klass->setStatic(isStatic);
        if (!classes::registerCompiledClass(context, classRef, node, global, isStatic, registration)) return 0;
    }
    auto* klass = classRef.as<model::ClassObject>();

    if (klass->compiled == 0) {
        // The class named after `new` is looked up where the expression
        // stands, as `new T()` without a body looks it up: a non-static
        // class nested in the maker's class is in view there, not from the
        // static scope of the class being made.
        if (!klass->baseClass) {
            const StatementNode baseNode = view.baseList();
            const qestl::SmartPtr base = checkBaseClass(context, baseNode, isStatic, klass->ownerObject(), true);
            if (!base) {
                context.reportError(diag::BaseNotFound, baseNode);
                return 0;
            }
            klass->setDeclared(false);
            if (klass->setBaseClass(base, NodeFlag::Public)) ++declarationState(context).chainEpoch;
            klass->setEnum(model::asObject(base)->isEnum());
        }
        {
            classes::ClassBodyScope scope(context, classRef);
            classes::compileClassBody(context, classRef, view, node, registration);
            klass->setDeclared(true);
        }
        klass->findFinalizer();
        klass->computeNativeLayout(context, true);
    }
    capture.end();

    // In an object scope the value is an instance of the class, owned by
    // nothing; elsewhere the class itself.
    const bool instance = context.currentScopeObject() && !classScope;
    const qestl::SmartPtr value = instance
                                      ? model::makeInstance(classRef, model::IRResult(), context.builtins().classType)
                                      : classRef;
    context.lookup().setResults(model::IRResult(value, registration));
    return 0;
}
