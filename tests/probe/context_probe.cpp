// Probe subcommands over the compile context:
//   diag [-wn] [-we] [-lw] [-w] [-wl CODE]... [-nested] FILE STEP...
//        diagnostics through the real logger; FILE is file 0 of the project.
//        Steps: error NODE TEXT, warning CODE NODE TEXT, defer NODE TEXT,
//        settle, capture, close, report, suppress, unsuppress, excerpt NODE,
//        name NODE. TEXT takes \n and \t.
//   entry [-slk] [-kl] [-class NAME] [-main NAME]... [-exit NAME]...
//        the entry and exit code of the compile pass; list 0 a line a record
//   suggest LISTING OBJECT...
//        LISTING symbols, didyoumean, types, methods, arguments, candidates;
//        OBJECT KIND:NAME[@OWNER:LEVEL]
//   lookup [-version FILE] SOURCE NAME NODE
//        lookupName at a name node placed at NODE
// NODE is "-" (none) or F,L,C,S,E[,TEXT]: file index, 0-based line and
// column, text offsets and the node's own text; equal NODEs are one node.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ast_print.h"
#include "builtins/builtin_registry.h"
#include "codegen/compile_context.h"
#include "codegen/instructions.h"
#include "codegen/suggestions.h"
#include "driver/builtin_catalogue.h"
#include "driver/pipeline_files.h"
#include "foundation/logger.h"
#include "foundation/node_pool.h"
#include "model/class_object.h"
#include "model/function_object.h"
#include "options/compile_options.h"
#include "probe.h"
#include "source/ast_nodes.h"
#include "source/source_processor.h"
#include "statements/compile_unit.h"

namespace {

using probe::startConsole;
using model::IRObject;
using model::NodeHandle;
using qestl::SmartPtr;

// Turns the two-character escapes \n and \t into a newline and a tab. Every other character is
// copied as it is, a lone backslash included, so "a\qb" stays unchanged. At a final backslash p[1]
// is the terminator, so that backslash is copied as a plain character.
std::string unescape(const char* text) {
    std::string out;
    for (const char* p = text; *p != 0; ++p) {
        if (*p == '\\' && p[1] == 'n') out += '\n', ++p;
        else if (*p == '\\' && p[1] == 't') out += '\t', ++p;
        else out += *p;
    }
    return out;
}

// Nodes by their spelling, so that equal spellings are one node.
class NodeTable {
public:
    // Returns the empty handle for "-", and otherwise the cached node for this exact spelling or a
    // new one. The cache is keyed by the string, so "0,1,2,3,4" and "0,01,2,3,4" give two distinct
    // nodes with equal places.
    NodeHandle get(const std::string& given) {
        if (given == "-") return NodeHandle();
        auto found = nodes_.find(given);
        if (found != nodes_.end()) return found->second;
        uint32_t fields[5] = {};
        size_t at = 0;
        int i = 0;
        // Reads up to five comma-separated numbers, and a missing field stays 0. For
        // "0,3,4,10,15,foo" this yields 0,3,4,10,15 and leaves at on "foo". For "0,3" it yields 0
        // and 3, then at becomes size+1 because no comma is left, which stops the loop.
        for (; i < 5 && at <= given.size(); ++i) {
            const size_t comma = given.find(',', at);
            fields[i] = static_cast<uint32_t>(std::strtoul(given.substr(at, comma - at).c_str(), nullptr, 10));
            at = comma == std::string::npos ? given.size() + 1 : comma + 1;
        }
        // Whatever follows the fifth comma is the node's text. With no fifth comma, at is past the
        // end and the text is empty.
        const std::string text = at <= given.size() ? given.substr(at) : std::string();
        // Every spelling becomes a Name node, whatever the step uses it for. Only the file index,
        // start line, start column and text offsets are set on its place.
        NodeHandle node = makeAstNode(NodeKind::Name, text.c_str());
        NodePlace place;
        place.fileIndex = fields[0];
        place.startLine = fields[1];
        place.startColumn = fields[2];
        place.textStart = fields[3];
        place.textEnd = fields[4];
        node->setPlace(place);
        nodes_.emplace(given, node);
        return node;
    }

private:
    std::map<std::string, NodeHandle> nodes_;
};

// A reference whose target is an IRObject prints as ref:NAME. Any other operand prints as
// kind/dataType/value in decimal, and that includes a reference to a record that is not an
// IRObject.
void printOperand(const model::Operand& operand) {
    if (operand.kind == model::kObjectReference && operand.target) {
        if (auto* object = dynamic_cast<IRObject*>(operand.target.as<model::cbircode>())) {
            std::printf(" ref:%s", object->name.c_str());
            return;
        }
    }
    std::printf(" %u/%u/%" PRId64, operand.kind, operand.dataType, operand.value);
}

// Each command's result becomes the process status, so bad arguments end with 2 after the usage
// line is written to stderr.
int usage(const char* text) {
    std::fprintf(stderr, "usage: %s\n", text);
    return 2;
}

// ---- diag

int diagCommand(int argc, char** argv) {
    static const char* kUsage = "diag [-wn] [-we] [-lw] [-w] [-wl CODE]... [-nested] FILE STEP...";
    startConsole();
    CompileOptions options;
    bool nested = false;
    int i = 0;
    // Options are read until the first argument that does not start with '-', or that is just "-".
    // An unknown flag, or -wl with no code after it, ends with the usage. -wl may repeat, and each
    // one adds a code parsed with atoi.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != 0; ++i) {
        const std::string flag = argv[i];
        if (flag == "-wn") options.warningFlags |= kWarningFlagWn;
        else if (flag == "-we") options.warningFlags |= kWarningFlagWe;
        else if (flag == "-lw") options.warningFlags |= kWarningFlagLw;
        else if (flag == "-w") options.warningSwitch = kAllWarningsOff;
        else if (flag == "-nested") nested = true;
        else if (flag == "-wl" && i + 1 < argc) options.suppressedWarnings.insert(std::atoi(argv[++i]));
        else return usage(kUsage);
    }
    // FILE is required. The arguments after it are steps, and there may be none.
    if (i >= argc) return usage(kUsage);
    // Static, so the text whose pointer is handed to addSourceFile outlives the context, even
    // after this function returns.
    static std::string text;
    if (!probe::readInput(argv[i], text)) {
        std::fprintf(stderr, "diag: cannot read %s\n", argv[i]);
        return 1;
    }
    CompileContext context;
    context.project().addSourceFile(qestl::widen(argv[i]), text.c_str());
    context.setOptions(&options);
    // The unit stays open across all steps and closes on return, after the error count is printed.
    // -nested only changes the flag it is opened with.
    CompileDiagnostics::NestedUnit unit(context.diagnostics(), nested);
    // Each suppress step pushes a guard that has effect for as long as it lives. unsuppress
    // destroys the newest guard, and any guards still left are destroyed on return.
    std::vector<std::unique_ptr<CompileDiagnostics::SuppressWarnings>> suppressions;
    NodeTable nodes;
    // Every capture is kept alive until return, so closed still points at a live object after
    // newer captures begin.
    std::vector<std::unique_ptr<DiagnosticCapture>> captures;
    DiagnosticCapture* closed = nullptr;
    for (++i; i < argc; ++i) {
        const std::string step = argv[i];
        // True when n more arguments follow the step. Some steps fall through to the last branch
        // and fail with 2: a step missing its arguments, close with no active capture, and report
        // before any close.
        auto needs = [&](int n) { return i + n < argc; };
        if (step == "error" && needs(2)) {
            context.reportError(diag::UserError, nodes.get(argv[i + 1]), unescape(argv[i + 2]));
            i += 2;
        } else if (step == "warning" && needs(3)) {
            context.reportWarningNumbered(diag::UserWarning, static_cast<uint32_t>(std::atoi(argv[i + 1])),
                                          nodes.get(argv[i + 2]), unescape(argv[i + 3]));
            i += 3;
        } else if (step == "defer" && needs(2)) {
            context.deferError(diag::UserError, nodes.get(argv[i + 1]), unescape(argv[i + 2]));
            i += 2;
        } else if (step == "settle") {
            context.reportDeferred();
        } else if (step == "capture") {
            captures.push_back(std::make_unique<DiagnosticCapture>());
            captures.back()->begin(context.diagnostics());
        } else if (step == "close" && context.diagnostics().activeCapture() != nullptr) {
            // Remembers the capture being closed, so that later report steps act on it. report
            // always uses the most recently closed capture.
            closed = context.diagnostics().activeCapture();
            closed->close(context.diagnostics());
        } else if (step == "report" && closed != nullptr) {
            closed->report(context.diagnostics());
        } else if (step == "suppress") {
            suppressions.push_back(std::make_unique<CompileDiagnostics::SuppressWarnings>(context.diagnostics()));
        } else if (step == "unsuppress") {
            // With no open suppression, unsuppress does nothing.
            if (!suppressions.empty()) suppressions.pop_back();
        } else if (step == "excerpt" && needs(1)) {
            std::printf("%s\n", context.diagnostics().sourceExcerpt(nodes.get(argv[++i])).c_str());
        } else if (step == "name" && needs(1)) {
            std::printf("%s\n", context.diagnostics().sourceName(nodes.get(argv[++i])).c_str());
        } else {
            std::fprintf(stderr, "diag: bad step '%s'\n", step.c_str());
            return 2;
        }
    }
    // Reached only when every step succeeded. The status stays 0 even when errors were reported,
    // so the count is read from this line.
    std::printf("errors: %u\n", context.errorCount());
    return 0;
}

// ---- entry

int entryCommand(int argc, char** argv) {
    startConsole();
    CompileOptions options;
    CompileContext context;
    context.setOptions(&options);
    // Holds the class named by the latest -class. -main and -exit functions that follow it become
    // static members owned by that class, and those before any -class have no owner.
    SmartPtr klass;
    for (int i = 0; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "-slk") {
            options.sharedModule = 1;
        } else if (flag == "-kl") {
            options.linkLibraryOutput = 1;
        } else if ((flag == "-class" || flag == "-main" || flag == "-exit") && i + 1 < argc) {
            const char* name = argv[++i];
            if (flag == "-class") {
                // A later -class replaces this one for the functions after it.
                klass = model::makeClass(name, context.builtins().classType);
                continue;
            }
            // Each -main or -exit makes a fresh function with an empty second handle. Every -main
            // goes to setEntryMethod and every -exit to setExitMethod, in argument order.
            SmartPtr function = model::makeFunction(name, SmartPtr());
            if (klass) {
                model::asObject(function)->setStatic(true);
                model::asObject(function)->setOwner(model::IRResult(klass));
            }
            if (flag == "-main") context.setEntryMethod(function, klass, NodeHandle());
            else context.setExitMethod(function);
        } else {
            return usage("entry [-slk] [-kl] [-class NAME] [-main NAME]... [-exit NAME]...");
        }
    }
    compileUnit(context, NodeHandle());
    // After compiling with an empty node, each record in the main list is printed on one line: the
    // opcode, then each operand as printOperand writes it.
    for (const SmartPtr& held : context.emitter().list(kMainList)) {
        const auto* record = held.as<model::cbircode>();
        std::printf("%u", record->opcode);
        for (uint64_t k = 0; k < record->operandCount; ++k) printOperand(record->operands[k]);
        std::printf("\n");
    }
    std::printf("errors: %u\n", context.errorCount());
    return 0;
}

// ---- suggest

int suggestCommand(int argc, char** argv) {
    static const char* kUsage = "suggest symbols|didyoumean|types|methods|arguments|candidates KIND:NAME[@OWNER:LEVEL]...";
    // argv[0] is the listing. It is checked only after all objects are built, so a bad object
    // reports the usage before a bad listing does.
    if (argc < 1) return usage(kUsage);
    startConsole();
    CompileContext context;
    std::map<std::string, SmartPtr> classes;
    model::IRValueList list;
    for (int i = 1; i < argc; ++i) {
        const std::string given = argv[i];
        const size_t colon = given.find(':');
        const size_t at = given.find('@');
        if (colon == std::string::npos) return usage(kUsage);
        const std::string kind = given.substr(0, colon);
        // Splits KIND:NAME[@OWNER:LEVEL] at the first ':' and the first '@'. For
        // "function:bar@Foo:2", colon is 8 and at is 12, so the name starts at 9 and has length
        // 12-8-1=3, which gives "bar".
        const std::string name = given.substr(colon + 1, at == std::string::npos ? std::string::npos : at - colon - 1);
        SmartPtr made;
        if (kind == "function") {
            made = model::makeFunction(name, SmartPtr());
        } else if (kind == "variable") {
            made = model::makeObject(name, model::kKindVariable, SmartPtr(), 0);
        } else {
            // Classes, interfaces, packages and enums are all class objects that differ only in
            // the modifier added. An unknown kind maps to ~0u and ends with the usage.
            const uint32_t modifiers = kind == "class"     ? 0u
                                       : kind == "interface" ? model::kModInterface
                                       : kind == "package"   ? model::kModPackage
                                       : kind == "enum"      ? model::kModEnum
                                                             : ~0u;
            if (modifiers == ~0u) return usage(kUsage);
            made = model::makeClass(name, context.builtins().classType);
            model::asObject(made)->modifiers |= modifiers;
            // Only these four kinds can be owners, and an owner must come earlier on the command
            // line. A repeated name replaces the earlier entry.
            classes[name] = made;
        }
        if (at != std::string::npos) {
            // Continuing "function:bar@Foo:2": levelAt is 16, so the owner is "Foo" and the level
            // is 2. With no ":LEVEL" part the level is 0.
            const size_t levelAt = given.find(':', at);
            const std::string ownerName = given.substr(at + 1, levelAt == std::string::npos ? levelAt : levelAt - at - 1);
            const uint32_t level = levelAt == std::string::npos ? 0 : std::strtoul(given.c_str() + levelAt + 1, nullptr, 10);
            auto owner = classes.find(ownerName);
            if (owner == classes.end()) return usage(kUsage);
            IRObject* object = model::asObject(made);
            // The level replaces only the access bits, after being masked to them, and the
            // modifier bits set above are kept.
            object->modifiers = (object->modifiers & ~model::kModAccessMask) | (level & model::kModAccessMask);
            object->setOwner(model::IRResult(owner->second));
        }
        // Every object, owned or not, is listed in argument order together with its object
        // operand.
        list.pushBack(model::IRResult(made, model::asObject(made)->makeObjectOperand()));
    }
    const std::string listing = argv[0];
    qestl::qestringA text;
    if (listing == "symbols") {
        dumpScopeSymbols(context, list, text);
    } else if (listing == "didyoumean") {
        // didyoumean reads from the lookup's near misses, so the list is written there and no node
        // is passed.
        context.lookup().nearMisses() = list;
        appendDidYouMean(context, text, NodeHandle());
    } else if (listing == "types") {
        describeTypeCandidates(list, text);
    } else if (listing == "methods") {
        describeMethodCandidates(list, text);
    } else if (listing == "arguments") {
        IRValueListArray arguments;
        // Each object becomes its own one-value argument list, so N objects describe N arguments.
        for (const model::IRResult& value : list) arguments.emplace_back().pushBack(value);
        describeArgumentsAndCandidates(arguments, text);
    } else if (listing == "candidates") {
        appendCandidateList(list, text);
    } else {
        return usage(kUsage);
    }
    // The listing is written as it is, with no newline added.
    std::fwrite(text.c_str(), 1, text.length(), stdout);
    return 0;
}

// ---- lookup

int lookupCommand(int argc, char** argv) {
    static const char* kUsage = "lookup [-version FILE] SOURCE NAME NODE";
    startConsole();
    CompileOptions options;
    int i = 0;
    // -version is recognised only as the first argument, and the version file is read at once,
    // before the source is parsed.
    if (i + 1 < argc && std::strcmp(argv[i], "-version") == 0) {
        options.versionFile = qestl::widen(argv[i + 1]);
        readVersionFile(options);
        i += 2;
    }
    // Exactly three arguments must remain: SOURCE, NAME and NODE.
    if (argc - i != 3) return usage(kUsage);
    options.sourceFiles.pushBack(qestl::widen(argv[i]));
    CompileContext context;
    context.setOptions(&options);
    qeSourceProcessor processor;
    // Builtin classes are registered before parsing and declaration run.
    registerBuiltinClasses(context, builtinCatalogue());
    processor.parseProject(context.project(), options);
    // Declaration runs only when parsing left a project root. The lookup runs either way.
    if (context.project().root) context.declareUntilStable(nullptr, context.project().root, NodeHandle());
    NodeTable nodes;
    // NodeTable builds the NODE here as a Name node, and its file index counts the project's
    // files.
    context.lookupName(argv[i + 1], nodes.get(argv[i + 2]));
    std::printf("candidates: %zu\n", context.lookup().candidates().size());
    for (size_t k = 0; k < context.lookup().candidates().size(); ++k) {
        IRObject* object = context.lookup().candidates()[k].objectPtr();
        // Candidates are numbered from 1. A candidate with no object prints kind 0 and an empty
        // name.
        std::printf("%zu: kind %u name %s", k + 1, object ? object->kind : 0u, object ? object->name.c_str() : "");
        if (object != nullptr && object->hasConstantValue()) {
            const model::Operand value = object->constantValue();
            // A constant that refers to a resource record prints its quoted text only for string
            // resources, and other resources add nothing. A constant that is not a resource prints
            // " value" followed by its operand.
            auto* resource = value.kind == model::kObjectReference && value.target
                                 ? dynamic_cast<codegen::ResourceItem*>(value.target.as<model::cbircode>())
                                 : nullptr;
            if (resource != nullptr && resource->kind() == codegen::kResourceString)
                std::printf(" text %s", ast_print::quoted(resource->name()).c_str());
            else if (resource == nullptr) {
                std::printf(" value");
                printOperand(value);
            }
        }
        std::printf("\n");
    }
    // Near misses are counted, then listed through the same symbol dump that the suggest symbols
    // listing uses.
    std::printf("near misses: %zu\n", context.lookup().nearMisses().size());
    qestl::qestringA text;
    dumpScopeSymbols(context, context.lookup().nearMisses().resolved(), text);
    std::fwrite(text.c_str(), 1, text.length(), stdout);
    return 0;
}

}  // namespace

// Each subcommand is registered under its name, together with its usage text and handler.
KORVO_PROBE("diag", "[-wn] [-we] [-lw] [-w] [-wl CODE]... [-nested] FILE STEP...", diagCommand);
KORVO_PROBE("entry", "[-slk] [-kl] [-class NAME] [-main NAME]... [-exit NAME]...", entryCommand);
KORVO_PROBE("suggest", "symbols|didyoumean|types|methods|arguments|candidates KIND:NAME[@OWNER:LEVEL]...",
            suggestCommand);
KORVO_PROBE("lookup", "[-version FILE] SOURCE NAME NODE", lookupCommand);

namespace probe {

// Does its work only on the first call. The console sink is static and added a single time, and
// the global node pool is called without using its result.
void startConsole() {
    static qeCompilerLogcat console;
    static bool started = false;
    if (started) return;
    logcatSetUp();
    logcatAddSink(&console);
    qestl::globalNodePool();
    started = true;
}

}  // namespace probe
