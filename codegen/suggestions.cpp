/*
 * Builds the text of compile diagnostics that list objects: scope symbols, near-miss "did you
 * mean" lists, class and method candidates, and per-argument candidates. Each listing turns an
 * entry into its object through listedObject and writes display name, link name and access or kind
 * words into a qestringA. The describe functions build the candidate listings. appendDidYouMean
 * reads the lookup's near misses. CompileContext::reportDeferred replays the deferred diagnostics
 * and, for those carrying a suggestion, lists the near misses stored with the entry in place of
 * the lookup's current ones.
 */
#include "codegen/suggestions.h"

#include "codegen/compile_context.h"
#include "codegen/deferred_look_ahead.h"
#include "diagnostics/diagnostics.h"
#include "model/class_object.h"
#include "model/function_object.h"

using model::IRObject;
using model::IRResult;
using model::IRValueList;

namespace {

// An object with no owner gets no access word. Level 32 maps to protected, 64 to public, and any
// other level to private.
const char* accessWord(const IRObject& object) {
    if (object.ownerObject() == nullptr) return "";
    switch (object.accessLevel()) {
    case 32: return diag::AccessProtected.text;
    case 64: return diag::AccessPublic.text;
    default: return diag::AccessPrivate.text;
    }
}

// The checks run in order, so an object answering to several kinds is named by the first:
// interface, then package, then enum.
const char* classWord(const IRObject& object) {
    if (object.isInterface()) return "Interface";
    if (object.isPackage()) return "Package";
    if (object.isEnum()) return "Enum";
    return "Class";
}

// The object an entry is listed as: a member reached through a value is
// held by an instance that stands for it, and listed as the member itself.
IRObject* listedObject(const IRResult& entry) {
    IRObject* object = entry.objectPtr();
    return object != nullptr ? object->classRef() : nullptr;
}

// The name a class made from a template lists its argument i under.
std::string templateParameterName(IRObject& instance, size_t i) {
    model::ClassObject* holder = model::asClass(&instance);
    // When the instance is not a class or its argument table was never made, the name is empty and
    // the line reads " = type[link]".
    const model::Container* arguments = holder != nullptr ? holder->templateArgumentTableIfMade() : nullptr;
    return arguments != nullptr ? arguments->templateParameterNameAt(i) : std::string();
}

// The listing under its heading, or the line saying nothing was found.
void appendFoundOr(qestl::qestringA& text, const qestl::qestringA& found, const Diagnostic& heading,
                   const Diagnostic& missing) {
    // An empty listing puts the "none found" line between newlines in place of the heading. Both
    // cases end with one more newline.
    if (!found.empty()) {
        appendDiagnostic(text, heading);
        text.append(found);
    } else {
        text.append("\n");
        appendDiagnostic(text, missing);
        text.append("\n");
    }
    text.append("\n");
}

}  // namespace

// Does nothing for an object with no template origin. Otherwise it writes one line per argument,
// and a null argument is shown as "nilptr" with an empty link.
void describeTemplate(IRObject& object, qestl::qestringA& text) {
    IRObject* templ = model::asObject(object.rare().templateOrigin);
    if (templ == nullptr) return;
    appendDiagnostic(text, diag::ListedTemplate, templ->displayName(), templ->linkName());
    for (size_t i = 0; i < object.templateArguments.size(); ++i) {
        IRObject* argument = object.templateArguments[i].objectPtr();
        const std::string name = templateParameterName(object, i);
        if (argument == nullptr) text.appendFormat("\n %s = %s[%s]", name.c_str(), "nilptr", "");
        else
            text.appendFormat("\n %s = %s[%s]", name.c_str(), argument->displayName().c_str(),
                              argument->linkName().c_str());
    }
}

void dumpScopeSymbols(CompileContext& context, const IRValueList& list, qestl::qestringA& text) {
    // Numbering starts at 1 and counts every entry, including those with no object, so each number
    // is the entry's position in the list.
    int k = 0;
    for (const IRResult& entry : list) {
        text.appendFormat("%d:", ++k);
        IRObject* object = listedObject(entry);
        if (object != nullptr) {
            const char* access = accessWord(*object);
            if (object->kind == model::kKindClass) {
                appendDiagnostic(text, diag::ListedClass, object->displayName(), classWord(*object), object->linkName(),
                                 access);
                describeTemplate(*object, text);
            } else if (object->kind == model::kKindFunction) {
                appendDiagnostic(text, diag::ListedMethod, object->displayName(), object->linkName(), access);
            } else if (object->kind == model::kKindVariable) {
                IRObject* type = model::asObject(object->valueType());
                // A variable whose value type is not resolved yet shows "parsing" as both its type
                // name and its type link.
                const std::string typeName = type ? std::string(type->displayName().view()) : "parsing";
                const std::string typeLink = type ? std::string(type->linkName().view()) : "parsing";
                appendDiagnostic(text, diag::ListedObject, object->displayName(), typeName, typeLink, access);
            } else {
                text.append("\n");
            }
            if (const model::NodeHandle declaration = object->declarationNode.handle())
                appendDiagnostic(text, diag::ListedPlace, context.diagnostics().sourceName(declaration),
                                 static_cast<int>(declaration->startLine() + 1),
                                 static_cast<int>(declaration->startColumn() + 1));
        } else {
            text.append("\n");
        }
        text.append("\n\n");
    }
    text.append("\n");
}

void appendDidYouMean(CompileContext& context, qestl::qestringA& text, model::NodeHandle node) {
    // With no near misses nothing is appended, not even the source excerpt. The excerpt needs a
    // node that spans some text.
    if (context.lookup().nearMisses().empty()) return;
    if (node && node->textEnd() > node->textStart()) text.append(context.diagnostics().sourceExcerpt(node).c_str());
    appendDiagnostic(text, diag::DidYouMean);
    dumpScopeSymbols(context, context.lookup().nearMisses().resolved(), text);
}

void describeTypeCandidates(const IRValueList& list, qestl::qestringA& text) {
    qestl::qestringA found;
    for (const IRResult& entry : list) {
        IRObject* object = listedObject(entry);
        // Only classes are listed. Their template descriptions go straight into text, so they come
        // before the heading that appendFoundOr writes with the names gathered in found.
        if (object == nullptr || object->kind != model::kKindClass) continue;
        describeTemplate(*object, text);
        found.appendFormat("\n:%s [%s]", object->displayName().c_str(), object->linkName().c_str());
    }
    appendFoundOr(text, found, diag::FoundClasses, diag::NoClassFound);
}

void describeMethodCandidates(const IRValueList& list, qestl::qestringA& text) {
    qestl::qestringA found;
    int j = 0;
    for (const IRResult& entry : list) {
        // j advances before the filter, so a candidate keeps its list position: if the third entry
        // is the first function, it is listed as 3.
        ++j;
        IRObject* object = listedObject(entry);
        if (object == nullptr || !object->isFunction()) continue;
        auto* function = static_cast<model::FunctionObject*>(object);
        appendDiagnostic(found, diag::CandidateMethod, j, function->displayName(), function->linkName());
        if (function->parameterCount() != 0) {
            appendDiagnostic(found, diag::RequiredParameters, static_cast<int>(function->parameterCount()));
            function->describeParameters(found);
        } else {
            appendDiagnostic(found, diag::NoParameters);
        }
        if (function->throwsCount() != 0) {
            appendDiagnostic(found, diag::ThrowsCount, static_cast<int>(function->throwsCount()));
            function->describeThrows(found);
        } else {
            appendDiagnostic(found, diag::NoThrows);
        }
    }
    appendFoundOr(text, found, diag::FoundMethods, diag::NoMethodFound);
}

void describeArgumentsAndCandidates(const IRValueListArray& arguments, qestl::qestringA& text) {
    // An empty argument array yields only the "no arguments" line.
    if (arguments.empty()) {
        appendDiagnostic(text, diag::NoArguments);
        return;
    }
    appendDiagnostic(text, diag::ArgumentsHeading);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const IRValueList& candidates = arguments[i];
        // The count printed is the candidate list's size, which includes entries whose object is
        // null and are skipped below.
        appendDiagnostic(text, diag::ArgumentCandidates, static_cast<int>(i + 1), static_cast<int>(candidates.size()));
        int j = 0;
        for (const IRResult& candidate : candidates) {
            ++j;
            IRObject* object = listedObject(candidate);
            if (object == nullptr) continue;
            if (object->kind == model::kKindClass) {
                appendDiagnostic(text, diag::ArgumentClass, object->displayName(), classWord(*object),
                                 object->linkName());
            } else if (object->isFunction()) {
                appendDiagnostic(text, diag::ArgumentCandidate, j, object->displayName(), "Method");
            } else {
                IRObject* type = model::asObject(object->valueType());
                // Any candidate that is neither class nor function is shown by its value type,
                // with empty views when that type is missing.
                const std::string_view none;
                appendDiagnostic(text, diag::ArgumentCandidate, j, type ? type->displayName().view() : none,
                                 type ? type->linkName().view() : none);
            }
        }
    }
}

void appendCandidateList(IRValueList& list, qestl::qestringA& text) {
    int k = 0;
    for (const IRResult& entry : list) {
        IRObject* object = entry.objectPtr();
        // A null object still takes a number, with empty name and link.
        text.appendFormat("\t\n%d : %s [%s]", ++k, object ? object->displayName().c_str() : "",
                          object ? object->linkName().c_str() : "");
    }
    text.append("\n");
    // The caller's list is emptied once it is listed.
    list.clear();
}

void CompileContext::describeCandidates(qestl::qestringA& text, const model::NodeHandle& node) {
    // The method candidates of the last lookup come first, then the near misses for the node.
    describeMethodCandidates(lookup_.candidates(), text);
    appendDidYouMean(*this, text, node);
}

void CompileContext::reportDeferred() {
    const DeferredDiagnostics& deferred = diagnostics_.deferred();
    const std::vector<DeferredDiagnostics::Entry>& entries = deferred.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        // The loads for the entries after i are issued before entry i is read.
        deferredahead::loadAhead(deferred, entries, i);
        const DeferredDiagnostics::Entry& entry = entries[i];
        // An entry with no node is delivered directly, without the once-per-node check.
        if (!entry.node) {
            diagnostics_.deliverError(deferred.textOf(entry), entry.node);
            continue;
        }
        // Only a node still carrying the declaration mark is reported. Clearing the mark here
        // makes any later entry for the same node skip, so each node gets at most one report.
        if ((entry.node->flags & NodeFlag::DeclarationMark) == 0) continue;
        entry.node->flags &= ~NodeFlag::DeclarationMark;
        if (entry.suggesting == nullptr) {
            diagnostics_.reportErrorOnce(deferred.textOf(entry), entry.node);
            continue;
        }
        // The near misses noted when the error was deferred are listed now.
        qestl::qestringA listing;
        // The lookup's own near misses are parked in outer and swapped back after listing, so the
        // current lookup state is unchanged when the loop goes on.
        codegen::NearMissList outer;
        outer.swap(lookup_.nearMisses());
        lookup_.nearMisses() = deferred.suggestionsOf(entry);
        appendDidYouMean(*this, listing, entry.node);
        lookup_.nearMisses().swap(outer);
        // The near-miss listing is the single argument formatted into the suggesting diagnostic.
        diagnostics_.reportErrorOnce(formatDiagnostic(*entry.suggesting, {DiagnosticArgument(listing)}), entry.node);
    }
}
