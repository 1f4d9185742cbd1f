/*
 * These are the shared operations the builders call on a match. Record text is read with clipping
 * to the input's bounds. New nodes are placed over one record, a range, or the whole match, and
 * the byte span is set either when the node is made or afterwards through setSpan. The file also
 * has the test for a reusable plain name and the head of a left-recursive list.
 */
#include "source/build_support.h"

#include "syntax/rule_ids.h"

// `node()` returns a reference, so positions outside the match need a handle that outlives the
// call.
const NodeRef RuleMatch::kNoNode;

std::string_view RuleMatch::textOf(int k) const {
    const TokenRecord* r = record(k);
    // A missing input or text, or a start offset past the input, gives an empty view.
    if (!r || !r->input || !r->input->text) return {};
    const SourceInput& in = *r->input;
    if (r->startOffset > static_cast<uint32_t>(in.length)) return {};
    const char* begin = in.text + r->startOffset;
    size_t room = static_cast<size_t>(in.length) - r->startOffset;
    size_t n = r->length;
    if (n == UINT32_MAX) {  // up to the next zero byte
        n = 0;
        while (n < room && begin[n] != 0) ++n;
    }
    // The view is clipped to the input's end. With length 100, start 90 and a record length of 20,
    // it holds 10 bytes.
    return std::string_view(begin, n < room ? n : room);
}

std::string_view RuleMatch::operatorText(int k) const {
    const qeAbstractNode* op = nodePtr(k);
    // Only a shift operator's node carries joined text. Every other record reads its source bytes.
    if (op && is(k, RuleId::ShiftOperator)) return op->text.view();
    return text(k);
}

// Inlined into the three makers: it runs for nearly every node the parse
// makes.
[[gnu::always_inline]] inline void RuleMatch::placeOver(qeAbstractNode& node, uint32_t kind, int first, int n,
                                                        bool spanned) const {
    node.kind = kind;
    const TokenRecord* head = record(first);
    // A count of 0 or less still looks at record `first` as the last record.
    const TokenRecord* last = record(first + (n > 0 ? n - 1 : 0));
    // The file the position hook found: an included page's code is that
    // page's, not the including page's.
    if (head && last) [[likely]] {
        if (head->docComment) node.setDocComment(head->docComment);
        // The byte span runs from the head's start offset to the end of the last record (its
        // startOffset plus its length). Offsets 10 and 15 with a last length of 4 give the span
        // 10..19. An unspanned node gets 0..0.
        node.setPlace(NodePlace{head->fileIndex, head->startLine, head->startColumn, last->endLine, last->endColumn,
                                spanned ? head->startOffset : 0, spanned ? last->startOffset + last->length : 0});
        return;
    }
    NodePlace at;
    // Without a head record, the host's file index is used, and the start fields keep their
    // defaults.
    if (!head) at.fileIndex = host_.fileIndex();
    if (head) {
        at.fileIndex = head->fileIndex;
        at.startLine = head->startLine;
        at.startColumn = head->startColumn;
        if (head->docComment) node.setDocComment(head->docComment);
    }
    if (last) {
        at.endLine = last->endLine;
        at.endColumn = last->endColumn;
    }
    node.setPlace(at);
}

NodeRef RuleMatch::makeNodeOver(int first, int n, uint32_t kind) const {
    NodeRef made(emplaceAstNode());
    placeOver(*made, kind, first, n, false);
    return made;
}

void RuleMatch::setSpan(qeAbstractNode& node, int first, int last) const {
    const TokenRecord* a = record(first);
    const TokenRecord* b = record(last);
    // If either record lies outside the match, the node keeps the span it had.
    if (!a || !b) return;
    node.setSpan(a->startOffset, b->startOffset + b->length);
}

NodeRef RuleMatch::makeNode(uint32_t kind) const {
    NodeRef made(emplaceAstNode());
    placeOver(*made, kind, 0, count_, true);
    return made;
}

NodeRef RuleMatch::makeRecordNode(int k, uint32_t kind) const {
    NodeRef made(emplaceAstNode());
    placeOver(*made, kind, k, 1, true);
    return made;
}

// Every condition must hold: one record, no handles beyond `holders`, a Name with no flags,
// operands or children, and text equal to record 0's bytes.
bool isPlainName(const RuleMatch& m, const NodeRef& own, uint32_t holders) {
    return m.count() == 1 && own && own.base()->refCount == holders && own->kind == NodeKind::Name && own->flags == 0 &&
           own->operands.size() == 0 && own->children().size() == 0 && own->text.view() == m.text(0);
}

void RuleMatch::push(qeAbstractNode& into, int k) const { into.operands.pushBack(node(k)); }

NodeRef growingList(const RuleMatch& m, uint32_t ruleId, uint32_t kind, int continued, int& next) {
    next = 0;
    NodeRef list;
    // If record 0 is the rule but holds no node, a new node is made, yet `next` still becomes
    // `continued`.
    if (m.is(0, ruleId)) {
        list = m.node(0);
        next = continued;
    }
    if (!list) list = m.makeNode(kind);
    return list;
}
