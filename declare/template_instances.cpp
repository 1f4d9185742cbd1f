// Template classes and their instances. A template class is declared once
// and walked only through its instances: each list of type arguments makes
// one instance, found again by its generated name; a source template's
// instance gets a clone of the template's declaration, whose body the
// declaration walker declares, and is queued for the compile pass.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "classes/compile_class.h"
#include "codegen/suggestions.h"
#include "declare/declaration_entries.h"
#include "declare/declaration_pass.h"
#include "declare/declaration_state.h"
#include "diagnostics/diagnostics.h"
#include "model/class_object.h"
#include "model/declaration_views.h"
#include "model/template_class.h"
#include "source/ast_nodes.h"

using model::ClassObject;
using model::IRObject;
using model::IRValueList;
using model::TemplateClassObject;

namespace declare {

// Declares a template class once per node: a node already declared yields the object it made
// before. The template joins the enclosing class's members when the scope is a class, otherwise
// the global class registry. A name already taken defers DuplicateObject and yields an empty
// pointer; the node is then neither marked declared nor bound.
SmartPtr declareTemplateClass(CompileContext& context, const SmartPtr& scope, const NodeHandle& node, uint32_t) {
    if (isDeclared(node)) return SmartPtr(declaredObjectOf(node));
    SmartPtr made = model::adoptLive(new TemplateClassObject(context.builtins().classType));
    auto* templ = static_cast<TemplateClassObject*>(model::asObject(made));
    templ->initFromNode(node);
    templ->setOwner(model::IRResult(scope));
    templ->buildLinkName();
    const bool isStatic = (node->flags & NodeFlag::Static) != 0;
    model::Operand placed;
    if (ClassObject* scopeClass = model::asClass(model::asObject(scope)))
        placed = scopeClass->addClassMember(node->text.view(), made, isStatic);
    else
        placed = context.registerClass(node->text.view(), made, true, isStatic);
    if (placed.kind == model::kErrorOperand) {
        context.deferError(diag::DuplicateObject, node);
        return SmartPtr();
    }
    // Marking and binding wait until placement has succeeded, so a refused template leaves no
    // declared object on its node.
    markDeclared(node);
    model::bindObjectToNode(node, templ);
    noteClassChanged(context, node->text.view());
    return made;
}

namespace {

// How deeply instance names nest in a name: "/List</List</int>>" is 2.
size_t nestingDepth(std::string_view name) {
    // depth counts the '<' still open and deepest keeps its peak. For "/List</List</int>>" the two
    // '<' take depth to 1 and then 2, the two '>' bring it back to 0, and 2 is returned. A '>'
    // with nothing open is ignored rather than going below zero.
    size_t depth = 0, deepest = 0;
    for (char c : name) {
        if (c == '<') deepest = std::max(deepest, ++depth);
        else if (c == '>' && depth > 0) --depth;
    }
    return deepest;
}

// Only an error that counts stops instantiation: a trial whose errors are
// dropped must not leave instance bodies uncompiled in a compilation that
// then succeeds.
void stopInstantiation(CompileContext& context) {
    // A non-null active capture means the diagnostics are being captured for a trial, so the stop
    // flag is left alone.
    if (context.diagnostics().activeCapture() == nullptr) declarationState(context).instantiationStopped = true;
}

// Always false, so a bound check can return its result directly after reporting.
bool refuseInstance(CompileContext& context, bool deferIt, const Diagnostic& why, const NodeHandle& typeNode) {
    raise(context, deferIt, why, typeNode);
    stopInstantiation(context);
    return false;
}

}  // namespace

// The length bound is checked before nesting, so only the first bound exceeded is reported. Both
// use the full lookup name, the template's link name followed by the argument text.
bool instanceNameFits(CompileContext& context, bool deferIt, std::string_view lookupName, const NodeHandle& typeNode) {
    if (lookupName.size() > kMaxInstanceNameLength)
        return refuseInstance(context, deferIt, diag::InstanceNameTooLong, typeNode);
    if (nestingDepth(lookupName) > kMaxInstanceDepth)
        return refuseInstance(context, deferIt, diag::InstanceTooDeep, typeNode);
    return true;
}

// The type node is remembered only for a deferred, uncaptured refusal. declareTemplateInstance
// then refuses it at once while the count stays at its limit.
bool instanceCountFits(CompileContext& context, bool deferIt, const NodeHandle& typeNode) {
    if (context.instancesRegistered() < kMaxInstances) return true;
    if (deferIt && context.diagnostics().activeCapture() == nullptr)
        declarationState(context).refusedForCount.insert(typeNode.get());
    return refuseInstance(context, deferIt, diag::TooManyInstances, typeNode);
}

// A lookup name already being resolved marks a base cycle, and nothing is pushed. Past the depth
// limit, both the guard and the pass state are flagged too deep; the error is deferred only in the
// declaration pass but reported once in either pass. Only the last path raises the depth and
// pushes the name, which the destructor undoes unless refused().
InstanceBaseGuard::InstanceBaseGuard(CompileContext& context, std::string_view lookupName, const NodeHandle& bases,
                                     bool declarationPass)
    : context_(context) {
    DeclarationState& state = declarationState(context);
    for (const std::string& name : state.instanceBasesResolving)
        if (name == lookupName) cycle_ = true;
    if (cycle_) return;
    if (state.depth >= state.maxDepth) {
        tooDeep_ = true;
        state.tooDeep = true;
        if (declarationPass) context.deferError(diag::ExpansionTooLarge, bases);
        context.reportErrorOnce(diag::ExpansionTooLarge, bases);
        stopInstantiation(context);
        return;
    }
    ++state.depth;
    state.instanceBasesResolving.emplace_back(lookupName);
}

InstanceBaseGuard::~InstanceBaseGuard() {
    if (refused()) return;
    DeclarationState& state = declarationState(context_);
    --state.depth;
    state.instanceBasesResolving.pop_back();
}

namespace {

// Holds typeNode by reference, so the node passed in must outlive the Instantiation. Both callers
// build it on the stack and drop it before they return.
struct Instantiation {
    CompileContext& context;
    SmartPtr scope;
    IRObject& templ;
    const NodeHandle& typeNode;
    bool declarationPass;

    template <typename... Arguments>
    void fail(const Diagnostic& entry, const NodeHandle& node, const Arguments&... arguments) {
        raise(context, declarationPass, entry, node, arguments...);
    }

    // A source template counts the parameters on its declaration node; a template without one uses
    // its stored count.
    size_t expectedCount() const {
        if (templ.declarationNode) return model::IRClass(templ.declarationNode.node()).templateParameterCount();
        return templ.templateParameterCount;
    }

    // The type arguments, each the lowest-ranked class-like candidate of its
    // subtree, and the "<a,b>" text of their link names. False after an
    // error.
    bool collectArguments(IRValueList& arguments, qestl::qestringA& text) {
        // Operand 1 of the type node is the argument list, and a missing list counts as zero
        // arguments. For List<int,string> against a one-parameter template, TemplateArguments is
        // reported with 2 and 1.
        const NodeHandle list = model::IRCore::operandOf(typeNode, 1);
        const size_t given = list ? list->operands.size() : 0;
        const size_t expected = expectedCount();
        if (given != expected) {
            fail(diag::TemplateArguments, typeNode, given, expected);
            return false;
        }
        for (size_t i = 0; i < given; ++i) {
            const NodeHandle argumentNode = list->operands[i];
            // An argument names a type: the static members of the type the
            // expression expects are no names here.
            {
                NameLookup::ExpectedTypeHidden hidden(context.lookup());
                if (declarationPass) resolveTypeExpression(context, scope, argumentNode);
                else resolveTypeReference(context, argumentNode);
            }
            // takeCandidates collects the candidates the resolution just left. The lowest-ranked
            // class-like one is followed through classRef, and anything that is not then a type
            // fails with a listing of what was found.
            const IRValueList candidates = takeCandidates(context);
            IRObject* chosen = lowestRankedClass(candidates);
            if (chosen != nullptr) chosen = chosen->classRef();
            if (chosen == nullptr || !isTypeObject(chosen)) {
                qestl::qestringA listing;
                dumpScopeSymbols(context, candidates, listing);
                fail(diag::ObjectNotFound, argumentNode, listing);
                return false;
            }
            arguments.pushBack(model::IRResult(SmartPtr(chosen)));
            // With two arguments whose link names are A and B, text becomes "<A,B>". With none it
            // stays empty, so the lookup name is the template's link name alone.
            text.append(i == 0 ? "<" : ",");
            text.append(chosen->linkName());
        }
        if (given != 0) text.append(">");
        return true;
    }

    // An instance made before under the same name.
    SmartPtr existing(const qestl::qestringA& lookupName) {
        // Only the first global candidate counts, followed through classRef so a reference
        // resolves to its class.
        if (!context.lookupGlobal(lookupName.view())) return SmartPtr();
        IRValueList found = takeCandidates(context);
        IRObject* object = found.empty() ? nullptr : found[0].objectPtr();
        return object != nullptr ? SmartPtr(object->classRef()) : SmartPtr();
    }

    // An existing instance is returned before any bound is checked. Naming an instance already
    // made therefore succeeds even when the count is at its limit.
    SmartPtr nativeInstance(bool declareInScope) {
        IRValueList arguments;
        qestl::qestringA text;
        if (!collectArguments(arguments, text)) return SmartPtr();
        qestl::qestringA lookupName(templ.linkName());
        lookupName.append(text);
        if (SmartPtr found = existing(lookupName)) return found;
        if (!instanceNameFits(context, declarationPass, lookupName.view(), typeNode) ||
            !instanceCountFits(context, declarationPass, typeNode))
            return SmartPtr();
        SmartPtr made = templ.instantiate(context, arguments, typeNode);
        IRObject* instance = model::asObject(made);
        if (instance == nullptr) {
            fail(diag::NativeInstanceFailed, typeNode);
            return SmartPtr();
        }
        // The instance shares the template's owner. The template's own name is registered, with
        // the argument text kept as the alternative name.
        instance->setOwner(templ.ownerResult.result());
        // An instance of a nested template (List.Iterator<int>) is public,
        // as the one its container's instance makes: a template argument
        // is looked up with its access checked.
        if (templ.ownerObject() != nullptr) instance->modifiers |= model::kModPublic;
        qestl::qestringA altName(templ.name);
        altName.append(text);
        instance->setAltName(altName.view());
        instance->buildLinkName();
        context.registerClass(templ.name.view(), made, declareInScope, false);
        return made;
    }

    // The class is made before its arguments are collected; if collection or a bound check fails,
    // it is dropped unregistered. Template arguments are bound to parameter names before the base
    // list is resolved. The base list is then resolved with the instance as the innermost object
    // scope.
    SmartPtr sourceInstance(bool declareInScope) {
        const NodeHandle declaration = templ.declarationNode.node();
        SmartPtr made = model::makeClass(declaration->text.view(), context.builtins().classType);
        auto* instance = model::asClass(model::asObject(made));
        const bool isStatic = (declaration->flags & NodeFlag::Static) != 0;
        instance->setStatic(isStatic);
        instance->editRare().templateOrigin = SmartPtr(&templ);
        instance->editRare().templateNode = typeNode;
        IRValueList arguments;
        qestl::qestringA text;
        if (!collectArguments(arguments, text)) return SmartPtr();
        qestl::qestringA lookupName(templ.linkName());
        lookupName.append(text);
        // Only the name bounds are checked here. The count check waits until after the
        // existing-instance lookup, so reusing an instance already made is never refused for the
        // count.
        if (!instanceNameFits(context, declarationPass, lookupName.view(), typeNode)) return SmartPtr();
        const model::IRClass view(declaration);
        for (size_t i = 0; i < arguments.size(); ++i) {
            const NodeHandle parameter = view.templateParameter(i);
            instance->addTemplateArgument(parameter ? parameter->text.view() : std::string_view(), arguments[i].object);
            instance->templateArguments.pushBack(arguments[i]);
        }
        SmartPtr awaited;
        uint32_t access = 0;
        if (const NodeHandle bases = view.baseList()) {
            InstanceBaseGuard resolving(context, lookupName.view(), bases, declarationPass);
            if (resolving.refused()) return SmartPtr();
            context.lookup().scopes().pushObjectScope(made);
            SmartPtr base = resolveBaseClasses(context, scope, bases, isStatic, templ.ownerObject());
            context.popObjectScope();
            if (!base) return SmartPtr();
            // These bits of the base list's flags are kept as the access handed to setBaseClass,
            // now or once the awaited base is walked.
            access = bases->flags & 0x60;
            // A base whose body is still being walked does not have all its members yet, so the
            // instance waits for it. Otherwise a base actually set moves chainEpoch on, so chains
            // noted as declared for good are checked again.
            if (bodyBeingDeclared(context, model::asObject(base))) awaited = base;
            else if (instance->setBaseClass(base, access)) ++declarationState(context).chainEpoch;
        }
        if (SmartPtr found = existing(lookupName)) return found;
        if (!instanceCountFits(context, declarationPass, typeNode)) return SmartPtr();
        // The instance gets its own clone of the template's declaration, so walking and marking
        // its body leaves the template's nodes untouched.
        NodeHandle clone;
        cloneAstNode(declaration.get(), clone);
        instance->setDeclarationNode(clone);
        qestl::qestringA altName(templ.name);
        altName.append(text);
        instance->setAltName(altName.view());
        instance->setOwner(templ.ownerResult.result());
        instance->buildLinkName();
        // Registered under the declaration's name, not the lookup name; a clash fails with
        // DuplicateObject.
        if (context.registerClass(instance->name.view(), made, declareInScope, isStatic).kind == model::kErrorOperand) {
            fail(diag::DuplicateObject, typeNode);
            return SmartPtr();
        }
        setDeclaredObject(clone, instance);
        model::bindObjectToNode(clone, instance);
        enterInstanceInEnclosingClass(templ, made);
        // An instance waiting for its base is registered but not walked yet.
        // expandInstancesAwaiting sets its base and walks it when the base's body is done.
        if (awaited) {
            declarationState(context).instancesAwaitingBase.push_back({made, awaited, access});
            return made;
        }
        return expandInstance(context, made, typeNode) ? made : SmartPtr();
    }
};

}  // namespace

// Only a non-static instance of a template whose owner is an ordinary source class is entered in
// that class. That class must not be a package or an interface, must not be imported, and must not
// have a fixed instance layout. The entry goes under its alternative name.
void enterInstanceInEnclosingClass(IRObject& templ, const SmartPtr& made) {
    IRObject* instance = model::asObject(made);
    ClassObject* outer = model::asClass(templ.ownerObject());
    if (instance == nullptr || instance->isStatic() || outer == nullptr || outer->isPackage() || outer->isInterface() ||
        outer->imported != 0 || outer->instanceLayoutFixed != 0)
        return;
    outer->addClassMember(instance->rare().altName.view(), made, false);
}

// The inverse check: the owner counts only when the instance is found among its members by
// alternative name. An index of 0 counts as not found.
ClassObject* instanceEnclosingClass(IRObject& instance) {
    if (!instance.isTemplateInstance() || instance.isStatic()) return nullptr;
    ClassObject* outer = model::asClass(instance.ownerObject());
    if (outer == nullptr || outer->indexOfMember(instance, instance.rare().altName.view()) == 0) return nullptr;
    return outer;
}

// Walks the body of a source template's instance (its declaration is the
// template's clone) and queues it for the compile pass; false after the
// template was found expanding within itself.
bool expandInstance(CompileContext& context, const SmartPtr& made, const NodeHandle& typeNode) {
    // setExpanding(true) fails while the same template is already expanding, meaning its body
    // named an instance of itself. The template origin is taken to be a TemplateClassObject.
    auto* instance = model::asClass(model::asObject(made));
    auto& guard = static_cast<TemplateClassObject&>(*model::asObject(instance->rare().templateOrigin));
    if (!guard.setExpanding(true)) {
        context.reportErrorOnce(diag::RecursiveTemplate, typeNode);
        context.deferError(diag::RecursiveTemplate, typeNode);
        // Each queued instance would expand one level deeper and meet
        // the same recursion again.
        stopInstantiation(context);
        return false;
    }
    const NodeHandle clone = instance->declarationNode.node();
    {
        // The clone's member list is walked as a scope of the instance with the current function
        // frame hidden. The expanding flag is cleared only on this path.
        classes::FunctionFrameHidden frameHidden(context);
        declareSubtree(context, made, model::IRClass(clone).memberList(), clone);
    }
    guard.setExpanding(false);
    // Queued only after its body has been walked, so the compile pass takes it with its members
    // declared.
    declarationState(context).pendingClasses.pushBack(made);
    return true;
}

// A linear scan of the bodies being walked, innermost last.
bool bodyBeingDeclared(CompileContext& context, IRObject* klass) {
    for (IRObject* walked : declarationState(context).bodiesBeingDeclared)
        if (walked == klass) return true;
    return false;
}

// The entry is copied before it is erased, because expandInstance can append to this same vector
// and invalidate references into it. The index stays put after an erase, since the next entry
// slides into its place. Entries added during the loop are checked too.
void expandInstancesAwaiting(CompileContext& context, IRObject* base) {
    auto& awaiting = declarationState(context).instancesAwaitingBase;
    for (size_t i = 0; i < awaiting.size();) {
        if (model::asObject(awaiting[i].base) != base) {
            ++i;
            continue;
        }
        const DeclarationState::InstanceAwaitingBase entry = awaiting[i];
        awaiting.erase(awaiting.begin() + static_cast<std::ptrdiff_t>(i));
        auto* instance = model::asClass(model::asObject(entry.instance));
        if (instance->setBaseClass(entry.base, entry.access)) ++declarationState(context).chainEpoch;
        expandInstance(context, entry.instance, instance->rare().templateNode);
    }
}
}  // namespace declare

namespace {

// An instance named as a type refers to its class, as a class found by name
// does: `new` allocates through that reference.
model::IRResult instanceResult(const qestl::SmartPtr& instance) {
    // The result carries both the instance and its object operand.
    return model::IRResult(instance, model::asObject(instance)->makeObjectOperand());
}

}  // namespace

// Lookup results are cleared first, so a caller finds either the instance or nothing; the return
// value is always 0. While the count is at its limit, a type node already refused for it is
// refused again without resolving its arguments. A source instance needs both a declaration node
// and a TemplateClassObject; anything else is made natively.
int declareTemplateInstance(CompileContext& context, const qestl::SmartPtr& scope, const qestl::SmartPtr& templ,
                            const model::NodeHandle& typeNode, bool declareInScope) {
    IRObject* object = model::asObject(templ);
    context.lookup().clearResults();
    if (object == nullptr) return 0;
    if (context.instancesRegistered() >= declare::kMaxInstances &&
        declarationState(context).refusedForCount.contains(typeNode.get())) {
        context.deferError(diag::TooManyInstances, typeNode);
        return 0;
    }
    declare::Instantiation run{context, scope, *object, typeNode, true};
    const bool source = object->declarationNode && dynamic_cast<TemplateClassObject*>(object) != nullptr;
    qestl::SmartPtr instance = source ? run.sourceInstance(declareInScope) : run.nativeInstance(declareInScope);
    context.lookup().clearResults();
    if (instance) context.lookup().setResults(instanceResult(instance));
    return 0;
}

// In the compile pass a non-native template with a declaration is compiled as a class declaration
// from the type node, and no result is set here. Otherwise a native instance is made with no scope
// and undeferred errors, and it is never declared in scope.
void instantiateTemplate(CompileContext& context, const qestl::SmartPtr& templ, const model::NodeHandle& typeNode) {
    IRObject* object = model::asObject(templ);
    context.lookup().clearResults();
    if (object == nullptr) return;
    if (!object->isNative() && object->declarationNode) {
        qestl::SmartPtr origin = templ;
        compileClassDeclaration(context, nullptr, typeNode, origin, kConstructClass, false);
        return;
    }
    declare::Instantiation run{context, qestl::SmartPtr(), *object, typeNode, false};
    qestl::SmartPtr instance = run.nativeInstance(false);
    context.lookup().clearResults();
    if (instance) context.lookup().setResults(instanceResult(instance));
}
