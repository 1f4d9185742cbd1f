// Errors and warnings in their final form: file, line, column, the excerpt
// of the node's source text, the warning filters, captures and deferred
// errors. Everything printed goes through the logger.

#include "codegen/compile_diagnostics.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include "diagnostics/diagnostics.h"
#include "foundation/logger.h"
#include "options/compile_options.h"
#include "source/source_project.h"

namespace {

constexpr uint32_t kErrorFlags = 0x10010;
constexpr uint32_t kWarningFlags = 0x10008;
constexpr uint32_t kTipFlags = 0x10001;
constexpr const char* kUnknownSource = "<未知的源文件>";
constexpr const char* kNoExcerpt = "<无法浏览源文件>";
constexpr size_t kExcerptLimit = 1000;
constexpr size_t kExcerptPart = 100;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The node's file text; null when the project keeps none for it.
std::string_view nodeText(const SourceProject& project, const qeAbstractNode& node) {
    if (const MappedText* page = project.mappedText(static_cast<int32_t>(node.fileIndex()))) return page->text.view();
    // A mapped page of the file, when the project has one, takes precedence over the project's own
    // file text; a default view with null data means neither holds the text.
    return project.fileTextView(node.fileIndex());
}

// A node with a positive span has source text to excerpt and a length to print in its heading.
bool hasSpan(const qeAbstractNode& node) { return node.textEnd() > node.textStart(); }

// A text as the C formats' "%s" reads it: up to its first zero byte.
void appendText(std::string& out, std::string_view text) { out.append(text.substr(0, text.find('\0'))); }

// Shown only when asked for: the null-pointer and test analysis with -wn,
// what an expression may throw with -we.
bool shownWithWnOnly(uint32_t code) {
    // These warnings are dropped by deliverWarning unless the -wn switch bit is set.
    return code == diag::MaybeNilptr.warningNumber || code == diag::RedundantTest.warningNumber ||
           code == diag::ImpossibleTest.warningNumber;
}
bool shownWithWeOnly(uint32_t code) {
    // MayThrow and ThrowUncovered share one number, so testing one covers both; the assertion
    // stops the build if their numbers ever differ.
    static_assert(diag::MayThrow.warningNumber == diag::ThrowUncovered.warningNumber);
    return code == diag::MayThrow.warningNumber;
}

}  // namespace

// Narrowed paths are cached by file index, and an empty slot means not narrowed yet; an empty path
// gives the placeholder without filling its slot, so a later call narrows it again.
std::string_view CompileDiagnostics::pathName(const qeAbstractNode& node) const {
    // An index keeps its path, and every warning of a program of many
    // classes names the same file: each path is narrowed once.
    const uint32_t index = node.fileIndex();
    if (index < narrowedPaths_.size() && !narrowedPaths_[index].empty()) return narrowedPaths_[index];
    const qestl::qestringA path = qestl::narrow(project_.filePath(index));
    if (path.empty()) return kUnknownSource;
    // The cache grows only to cover this index; slots below it stay empty until their paths are
    // asked for.
    if (index >= narrowedPaths_.size()) narrowedPaths_.resize(index + 1);
    narrowedPaths_[index].assign(path.view());
    return narrowedPaths_[index];
}

std::string CompileDiagnostics::sourceName(const _KNode<qeAbstractNode>& node) const {
    return node ? std::string(pathName(*node)) : std::string(kUnknownSource);
}

// Builds "--> " followed by the node's text span; a null node or a file with no kept text gives
// the placeholder instead.
std::string CompileDiagnostics::sourceExcerpt(const _KNode<qeAbstractNode>& node) const {
    if (!node) return kNoExcerpt;
    std::string excerpt = "--> ";
    const std::string_view text = nodeText(project_, *node);
    if (text.data() == nullptr) {
        excerpt += kNoExcerpt;
    } else {
        // A node of a static library may carry offsets of another text.
        const size_t start = std::min<size_t>(node->textStart(), text.size());
        const size_t end = std::min<size_t>(node->textEnd(), text.size());
        if (end > start) excerpt.append(text.substr(start, end - start));
    }
    // The "--> " prefix counts towards the limit; a 1500-byte excerpt becomes its first 100 bytes
    // (fewer when the cut falls inside a character), a dotted marker, then the bytes from about
    // offset 1400 to the end.
    if (excerpt.size() <= kExcerptLimit) return excerpt;
    // Cut on character boundaries: each part at most 100 bytes.
    size_t head = kExcerptPart;
    while (head > 0 && isContinuationByte(excerpt[head])) --head;
    size_t tail = excerpt.size() - kExcerptPart;
    while (tail < excerpt.size() && isContinuationByte(excerpt[tail])) ++tail;
    std::string cut = excerpt.substr(0, head);
    cut += "\n\t\n\t......\n\t......\n\t......\n\t";
    cut.append(excerpt, tail, std::string::npos);
    return cut;
}

// While a capture is open, the message is appended to it and marks it as holding an error, and
// errors_ is not counted; the count rises only when the message is logged.
void CompileDiagnostics::logError(std::string_view message) {
    if (capture_ != nullptr) {
        capture_->errorText.append(message);
        capture_->hasError = 1;
        return;
    }
    // As "%s" would print it, up to a zero byte, without formatting it again:
    // a refused program prints an error for each of a million classes.
    logcatText(kErrorFlags, message.substr(0, message.find('\0')));
    ++errors_;
}

// Lines and columns are zero-based in the node and printed one-based; a node without a span passes
// -1 as its length.
void CompileDiagnostics::appendHeading(std::string& message, const qeAbstractNode& node, std::string_view label) const {
    appendText(message, pathName(node));
    appendPosition(message, static_cast<int>(node.startLine() + 1), static_cast<int>(node.startColumn() + 1),
                   hasSpan(node) ? static_cast<int>(node.textEnd() - node.textStart()) : -1);
    message.append(" ").append(label).append("\n\n");
}

void CompileDiagnostics::deliverError(std::string_view text, const _KNode<qeAbstractNode>& node) {
    // An error with no node is logged as its bare text, with no heading or excerpt.
    if (!node) return logError(text);
    std::string message;
    appendHeading(message, *node, "[Error]错误:");
    appendText(message, text);
    if (hasSpan(*node)) {
        message.push_back('\n');
        appendText(message, sourceExcerpt(node));
        message.append(" \n");
    }
    logError(message);
}

void CompileDiagnostics::deliverWarning(uint32_t code, std::string_view text, const _KNode<qeAbstractNode>& node) {
    // Filters in order: inside a nested unit only with -lw, the -wn and -we warnings only with
    // their switches, nothing while the suppression count is nonzero, and nothing listed in the
    // options' suppressed warnings.
    const uint32_t switches = options_ != nullptr ? options_->warningFlags : 0;
    if (nestedUnits_ != 0 && (switches & kWarningFlagLw) == 0) return;
    if (shownWithWnOnly(code) && (switches & kWarningFlagWn) == 0) return;
    if (shownWithWeOnly(code) && (switches & kWarningFlagWe) == 0) return;
    if (suppression_ != 0) return;
    if (options_ != nullptr && options_->suppressedWarnings.contains(static_cast<int32_t>(code))) return;

    // Written piece by piece: a program of many unused classes has a warning
    // for each, and the format engine took most of the time they cost.
    std::string label = "[Warning:";
    label.append(std::to_string(static_cast<int>(code)));
    label.append("]警告:");
    std::string message;
    // A node-less warning gets a heading of its own at position 0, 0, since appendHeading needs a
    // node.
    if (!node) {
        message.append("<unknow source>");
        appendPosition(message, 0, 0);
        message.append(" ").append(label).append("\n\n");
        appendText(message, text);
    } else {
        appendHeading(message, *node, label);
        appendText(message, text);
        message.push_back('\n');
        // A node without a span shows its own text in place of an excerpt.
        if (hasSpan(*node)) appendText(message, sourceExcerpt(node));
        else appendText(message, node->text.view());
        message.append(" \n");
    }
    // Captured warnings are kept in the capture for its report instead of being logged.
    if (capture_ != nullptr) {
        capture_->warningText.append(std::string_view(message));
        capture_->hasWarning = 1;
        return;
    }
    logcatText(kWarningFlags, message);
}

// Tips need a node and are dropped under any suppression; unlike errors and warnings they are
// never captured or counted.
void CompileDiagnostics::reportTip(const Diagnostic& entry, const _KNode<qeAbstractNode>& node) {
    assert(entry.kind == DiagnosticKind::Tip);
    if (!node || suppression_ != 0) return;
    std::string message;
    appendHeading(message, *node, "[Tips]提示:");
    appendText(message, entry.text);
    if (hasSpan(*node)) {
        message.push_back('\n');
        appendText(message, sourceExcerpt(node));
        message.append(" \n");
    }
    logcatText(kTipFlags, message);
}

void CompileDiagnostics::deferError(std::string_view text, const _KNode<qeAbstractNode>& node) {
    deferred_.add(text, node);
}

void CompileDiagnostics::reportErrorOnce(std::string_view text, const _KNode<qeAbstractNode>& node) {
    // The set refuses a node pointer and text pair it already holds, so the second pass that meets
    // the same error prints nothing; node-less errors are keyed by a null pointer.
    if (!reportedOnce_.add(node.get(), text)) return;
    deliverError(text, node);
}

void CompileDiagnostics::setOptions(const CompileOptions* options) {
    options_ = options;
    // The suppression count restarts at the options' warning switch, so a null options pointer
    // leaves warnings unsuppressed.
    suppression_ = options != nullptr ? options->warningSwitch : 0;
}

// Clears the deferred entries, with their node marks, and the report-once set; the error count is
// kept.
void CompileDiagnostics::reset() {
    deferred_.clear();
    reportedOnce_.clear();
}

// Counts an error without printing it, on the open capture when there is one.
void CompileDiagnostics::countError() {
    if (capture_ != nullptr) capture_->hasError = 1;
    else ++errors_;
}

// ---- scoped guards

CompileDiagnostics::ErrorsPutAside::ErrorsPutAside(CompileDiagnostics& diagnostics)
    : diagnostics_(diagnostics), putAside_(diagnostics.errors_ != 0) {
    // Only a nonzero count is put aside: the count drops to zero so the code inside the scope can
    // test errorCount for its own errors.
    if (!putAside_) return;
    ++diagnostics.levelsPutAside_;
    diagnostics.errors_ = 0;
}

// On leaving, the count is set to one whatever was counted inside, so errorCount is again nonzero.
CompileDiagnostics::ErrorsPutAside::~ErrorsPutAside() {
    if (!putAside_) return;
    --diagnostics_.levelsPutAside_;
    diagnostics_.errors_ = 1;
}

CompileDiagnostics::SuppressWarnings::SuppressWarnings(CompileDiagnostics& diagnostics, uint32_t levels)
    : diagnostics_(diagnostics), levels_(levels) {
    // Guards add their levels and take back the same number, so nested guards suppress until the
    // outermost ends.
    diagnostics.suppression_ += levels_;
}

CompileDiagnostics::SuppressWarnings::~SuppressWarnings() { diagnostics_.suppression_ -= levels_; }

CompileDiagnostics::NestedUnit::NestedUnit(CompileDiagnostics& diagnostics, bool active)
    : diagnostics_(diagnostics), active_(active) {
    if (active_) ++diagnostics.nestedUnits_;
}

// end may be called before destruction; clearing active_ makes a second call do nothing.
void CompileDiagnostics::NestedUnit::end() {
    if (!active_) return;
    active_ = false;
    --diagnostics_.nestedUnits_;
}

// ---- captures and deferred errors

void DiagnosticCapture::begin(CompileDiagnostics& diagnostics) {
    // Captures form a stack through parent: the newest one receives errors and warnings until it
    // is detached or closed.
    parent = diagnostics.capture_;
    diagnostics.capture_ = this;
}

void DiagnosticCapture::appendError(std::string_view text) {
    errorText.append(text);
    hasError = 1;
}

// The prefixes hold what closed inner captures passed up, so this report also carries their texts,
// as one error and one warning with no node.
void DiagnosticCapture::report(CompileDiagnostics& diagnostics) {
    qestl::qestringA errors(errorPrefix);
    errors.append(errorText);
    if (!errors.empty())
        diagnostics.deliverError(formatDiagnostic(diag::CapturedErrors, {DiagnosticArgument(errors)}),
                                 _KNode<qeAbstractNode>());
    qestl::qestringA warnings(warningPrefix);
    warnings.append(warningText);
    if (!warnings.empty())
        diagnostics.deliverWarning(diag::CapturedWarnings.warningNumber,
                                   formatDiagnostic(diag::CapturedWarnings, {DiagnosticArgument(warnings)}),
                                   _KNode<qeAbstractNode>());
}

// Detaching restores the outer capture without passing this one's texts up.
void DiagnosticCapture::detach(CompileDiagnostics& diagnostics) { diagnostics.capture_ = parent; }

// Closing passes this capture's prefix and texts into the parent's prefixes, where the parent's
// report will include them.
void DiagnosticCapture::close(CompileDiagnostics& diagnostics) {
    diagnostics.capture_ = parent;
    closed = 1;
    if (parent == nullptr) return;
    parent->errorPrefix.append(errorPrefix);
    parent->errorPrefix.append(errorText);
    parent->warningPrefix.append(warningPrefix);
    parent->warningPrefix.append(warningText);
}

void DeferredDiagnostics::add(std::string_view text, const _KNode<qeAbstractNode>& node) {
    // Every call counts as unsettled, even one dropped because its node is already marked: only
    // the first message for each node is kept, while node-less ones are always kept.
    ++unsettled_;
    if (node) {
        if ((node->flags & NodeFlag::DeclarationMark) != 0) return;
        node->flags |= NodeFlag::DeclarationMark;
    }
    // Texts are packed into one buffer; each entry keeps its offset and length.
    entries_.push_back(Entry{node, nullptr, static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(text.size())});
    texts_.append(text);
}

void DeferredDiagnostics::addSuggesting(const Diagnostic& entry, const _KNode<qeAbstractNode>& node,
                                        const codegen::NearMissList& suggestions) {
    ++unsettled_;
    if (node) {
        if ((node->flags & NodeFlag::DeclarationMark) != 0) return;
        node->flags |= NodeFlag::DeclarationMark;
    }
    // A list that holds more than noted places is copied whole and flagged with kWholeList in the
    // count.
    if (!suggestions.onlyNoted()) {
        entries_.push_back(Entry{node, &entry, static_cast<uint32_t>(wholeLists_.size()), kWholeList});
        wholeLists_.push_back(suggestions);
        return;
    }
    const auto first = static_cast<uint32_t>(noted_.size());
    // One lookup notes one name in a run of places: its text is kept once.
    std::string_view lastName;
    uint32_t lastAt = 0;
    suggestions.forEachNoted(
        [&](model::Container& container, std::string_view name, uint32_t number, size_t memberCount) {
            // A run of places noting the same name stores its text once: three places for "foo"
            // and then one for "bar" append "foobar", with offsets 0, 0, 0 and 3.
            if (lastName.data() == nullptr || name != lastName) {
                lastAt = static_cast<uint32_t>(notedNames_.size());
                notedNames_.append(name);
                lastName = name;
            }
            noted_.push_back(Noted{&container, lastAt, static_cast<uint32_t>(name.size()), number,
                                   static_cast<uint32_t>(memberCount)});
        });
    // at is the first noted place of this entry and count the number of places it noted.
    entries_.push_back(Entry{node, &entry, first, static_cast<uint32_t>(noted_.size()) - first});
}

codegen::NearMissList DeferredDiagnostics::suggestionsOf(const Entry& entry) const {
    // Rebuilds the deferred list from the stored places, pointing each name into notedNames_.
    if (entry.count == kWholeList) return wholeLists_[entry.at];
    codegen::NearMissList list;
    for (uint32_t i = entry.at; i < entry.at + entry.count; ++i) {
        const Noted& noted = noted_[i];
        list.defer(*noted.container, std::string_view(notedNames_).substr(noted.nameAt, noted.nameLength), noted.number,
                   noted.memberCount);
    }
    return list;
}

void DeferredDiagnostics::prefetchSuggestionsOf(const Entry& entry) const {
    if (entry.suggesting == nullptr || entry.count == kWholeList) return;
    // The places one lookup noted share the name's text: hashed once.
    std::optional<qestl::HashedText> name;
    for (uint32_t i = entry.at; i < entry.at + entry.count; ++i) {
        const Noted& noted = noted_[i];
        // Places that share a name share its offset, so comparing data pointers finds where the
        // name changes without comparing text.
        if (!name || name->text.data() != notedNames_.data() + noted.nameAt)
            name.emplace(std::string_view(notedNames_).substr(noted.nameAt, noted.nameLength));
        noted.container->prefetchSimilarNames(*name, noted.number);
    }
}

void DeferredDiagnostics::clear() {
    restartCounts();
    // Every marked node has its entry: the marks go with the entries.
    for (const Entry& entry : entries_)
        if (entry.node) entry.node->flags &= ~NodeFlag::DeclarationMark;
    entries_.clear();
    texts_.clear();
    noted_.clear();
    notedNames_.clear();
    wholeLists_.clear();
}
