// Builders of statement nodes: blocks, the control-flow statements, the
// three loop forms, switch, try and the synchronized blocks.
#include "diagnostics/diagnostics.h"
#include "source/builders.h"

namespace build {
namespace {

// Rules whose match stands as a statement by itself; its ";" adds nothing.
constexpr uint32_t kStatementRules[] = {
    RuleId::ReturnStatement,
    RuleId::ThrowStatement,
    RuleId::Expression,
    RuleId::SynchronizedBlock,
    RuleId::IfStatement,
    RuleId::ForStatement,
    RuleId::ForEachStatement,
    RuleId::ForToStatement,
    RuleId::WhileStatement,
    RuleId::DoWhileStatement,
    RuleId::SwitchStatement,
    RuleId::TryStatement,
    RuleId::DeclarationStatement,
    RuleId::MethodDefinition,
    RuleId::ConstructorDefinition,
    RuleId::ClassDeclaration,
};

// Makes one node of `kind` over the whole match and appends the nodes of the listed records as
// operands, in list order. For `if ( c ) s`, the list {2, 4} gives the operands [c, s].
NodeRef statementNode(const RuleMatch& m, uint32_t kind, std::initializer_list<int> records) {
    NodeRef n = m.makeNode(kind);
    for (int k : records) m.push(*n, k);
    return n;
}

// The loop variable of a for-each or for-to with a declared type: a
// declaration holding the type and one declarator holding the name.
NodeRef loopVariable(const RuleMatch& m) {
    // Records: 0 "for", 1 "(", 2 the type, 3 the name. Both nodes are placed at the "for" record.
    // The declaration's byte span runs over the type and the name, and the declarator's over the
    // name alone.
    NodeRef declaration = m.makeNodeOver(0, 1, NodeKind::VariableDeclaration);
    m.setSpan(*declaration, 2, 3);
    m.push(*declaration, 2);
    NodeRef declarator = m.makeNodeOver(0, 1, NodeKind::VariableDeclaration);
    m.setSpan(*declarator, 3, 3);
    m.push(*declarator, 3);
    pushNode(*declaration, declarator);
    return declaration;
}

// The loop gets the declaration, then a second node cloned from the name's node at record 3. The
// declarator already holds a handle to that node.
void pushLoopVariable(const RuleMatch& m, qeAbstractNode& loop) {
    pushNode(loop, loopVariable(m));
    NodeRef copy;
    cloneAstSubtree(m.nodePtr(3), copy);
    pushNode(loop, copy);
}

}  // namespace

// The same rules `statement` passes through unchanged, as a set.
RuleSet standaloneStatementRules() {
    RuleSet rules;
    for (uint32_t rule : kStatementRules) rules.set(rule);
    return rules;
}

// Statement: SynchronizedBlock | IfStatement | ForEachStatement | ForToStatement | ForStatement | WhileStatement |
// DoWhileStatement | SwitchStatement | TryStatement | MethodDefinition | DeclarationStatement | (ClassDeclaration |
// Expression | "break" | "continue" | ThrowStatement | ReturnStatement) ";"
void statement(const RuleMatch& m, NodeRef& result) {
    // Rules are tried in array order, and the first one record 0 holds wins. That record's node
    // stands for the whole statement, so any trailing ";" leaves no trace.
    for (uint32_t rule : kStatementRules) {
        if (m.is(0, rule)) {
            result = m.node(0);
            return;
        }
    }
    // "break" and "continue" have no node of their own, so one is made over the whole match, ";"
    // included. Any other match gives an empty result.
    if (m.is(0, TokenKind::Break)) result = m.makeNode(NodeKind::Break);
    else if (m.is(0, TokenKind::Continue)) result = m.makeNode(NodeKind::Continue);
    else result.reset();
}

// StatementBody: "{" StatementList? "}" | Statement
void statementBody(const RuleMatch& m, NodeRef& result) {
    // Without a brace, record 0 is a single statement, and its node passes through.
    if (!m.is(0, TokenKind::LeftBrace)) {
        result = m.node(0);
        return;
    }
    // `{ list }`: the block is placed at the list's record, but its span runs from "{" to the last
    // record, so it covers both braces.
    if (!m.is(1, TokenKind::RightBrace)) {
        NodeRef block = m.makeNodeOver(1, 1, NodeKind::Block);
        m.setSpan(*block, 0, m.count() - 1);
        m.push(*block, 1);
        result = std::move(block);
        return;
    }
    // For `{}`, record 1 is the "}", and the Empty node takes that record's place and span.
    result = m.makeRecordNode(1, NodeKind::Empty);
}

// IfStatement: "if" "(" Expression ")" StatementBody ("else" StatementBody)?
void ifStatement(const RuleMatch& m, NodeRef& result) {
    // Records: 2 the condition, 4 the then-body, 5 "else", 6 the else-body. Only an else makes the
    // match longer than 5 records, so an if without else has two operands.
    NodeRef n = statementNode(m, NodeKind::If, {2, 4});
    if (m.count() > 5) m.push(*n, 6);
    result = std::move(n);
}

// ForStatement: "for" "(" ForInit? ";" ForCondition? ";" ForStep? ")" StatementBody
void forStatement(const RuleMatch& m, NodeRef& result) {
    // There are always four operands: init, condition, step, body. Each absent part shifts later
    // positions down by one. For `for ( ; ; ) b`: p = 3, q = 4, b = 5. For `for ( i ; c ; s ) b`:
    // p = 4, q = 6, b = 8.
    NodeRef n = m.makeNode(NodeKind::For);
    int p;
    if (!m.is(2, TokenKind::Semicolon)) {
        m.push(*n, 2);
        p = 4;
    } else {
        // An absent init gets an Empty node placed at its ";". An absent condition or step gets an
        // empty handle instead.
        pushNode(*n, m.makeRecordNode(2, NodeKind::Empty));
        p = 3;
    }
    int q;
    if (!m.is(p, TokenKind::Semicolon)) {
        m.push(*n, p);
        q = p + 2;
    } else {
        pushEmpty(*n);
        q = p + 1;
    }
    int b;
    if (!m.is(q, TokenKind::RightParen)) {
        m.push(*n, q);
        b = q + 2;
    } else {
        pushEmpty(*n);
        b = q + 1;
    }
    m.push(*n, b);
    result = std::move(n);
}

// ForInit: (ForInit ",")? (VariableDeclaration | Expression)
// ForStep: (ForStep ",")? Expression
void forClause(const RuleMatch& m, NodeRef& result, uint32_t ruleId) {
    // In the left-recursive form, record 0 holds the earlier list and record 2 the new item. The
    // first item's node is the head, and each later item joins the head's children, not its
    // operands. For `a, b, c`, the result is a with children [b, c]. A missing head gives an empty
    // result.
    if (m.is(0, ruleId)) {
        NodeRef head = m.node(0);
        if (head) head->editChildren().pushBack(m.node(2));
        result = std::move(head);
        return;
    }
    result = m.node(0);
}

// ForEachStatement: "for" "(" TypeReference Identifier? ":" Expression ")" StatementBody
void forEach(const RuleMatch& m, NodeRef& result) {
    NodeRef n = m.makeNode(NodeKind::ForEach);
    // Without a name, ":" sits at 3, and the type itself is the loop operand: [type, expression,
    // body]. With a name, the positions shift by one, and the loop variable adds a name operand,
    // giving four operands.
    if (m.is(3, TokenKind::Colon)) {
        for (int k : {2, 4, 6}) m.push(*n, k);
    } else {
        pushLoopVariable(m, *n);
        m.push(*n, 5);
        m.push(*n, 7);
    }
    result = std::move(n);
}

// ForToStatement: "for" "(" TypeReference Identifier? "=" Expression "to" Expression ")" StatementBody
void forTo(const RuleMatch& m, NodeRef& result) {
    NodeRef n = m.makeNode(NodeKind::ForTo);
    // Without a name, "to" sits at 5 (type 2, start 4, end 6, body 8). With a name, the positions
    // become start 5, end 7, body 9.
    if (m.is(5, TokenKind::To)) {
        for (int k : {2, 4, 6, 8}) m.push(*n, k);
    } else {
        pushLoopVariable(m, *n);
        for (int k : {5, 7, 9}) m.push(*n, k);
    }
    result = std::move(n);
}

// WhileStatement: "while" "(" Expression ")" StatementBody
void whileStatement(const RuleMatch& m, NodeRef& result) { result = statementNode(m, NodeKind::While, {2, 4}); }

// DoWhileStatement: "do" StatementBody "while" "(" Expression ")" ";"
void doWhile(const RuleMatch& m, NodeRef& result) { result = statementNode(m, NodeKind::DoWhile, {1, 4}); }

// SwitchStatement: "switch" "(" Expression ")" "{" CaseGroup "}"
void switchStatement(const RuleMatch& m, NodeRef& result) { result = statementNode(m, NodeKind::Switch, {2, 5}); }

// CaseGroup: CaseGroup? ("case" Expression | "default") ":" StatementList?
void caseGroup(const RuleMatch& m, NodeRef& result) {
    int p;
    // When the list goes on, p starts at 1. For a "case", p moves to the expression record, so the
    // ":" is at p + 1 and the statements are at p + 2. For "default", p stays on the keyword.
    NodeRef groups = growingList(m, RuleId::CaseGroup, NodeKind::Group, 1, p);
    NodeRef label;
    if (!m.is(p, TokenKind::Default)) {
        ++p;
        label = m.makeRecordNode(p, NodeKind::Group);
        m.push(*label, p);
    } else {
        label = m.makeRecordNode(p, NodeKind::Group);
        // A default label has an empty operand where a case has its expression.
        label->flags |= NodeFlag::DefaultLabel;
        pushEmpty(*label);
        // Earlier groups are checked before this label is appended, so the label never matches
        // itself. A second default is reported at the "default" record, or at line and column 0
        // when that record is missing. The whole group list is then dropped.
        for (const NodeRef& earlier : groups->operands) {
            if (earlier && (earlier->flags & NodeFlag::DefaultLabel)) {
                const TokenRecord* at = m.record(p);
                m.host().reportBuildError(diag::SecondDefault.text, at ? at->startLine : 0, at ? at->startColumn : 0);
                result.reset();
                return;
            }
        }
    }
    // The statements operand is added only when a list follows the ":". A label therefore has one
    // or two operands.
    if (p + 2 < m.count()) m.push(*label, p + 2);
    pushNode(*groups, label);
    result = std::move(groups);
}

// TryStatement: "try" "{" StatementList? "}" CatchClause? ("finally" "{" StatementList? "}")?
void tryStatement(const RuleMatch& m, NodeRef& result) {
    // There are always three operands: body, catch list, finally list. An empty try body moves "}"
    // from 3 to 2, so the next part starts at p = 3 instead of 4.
    NodeRef n = m.makeNode(NodeKind::Try);
    int p;
    if (m.is(2, RuleId::StatementList)) {
        m.push(*n, 2);
        p = 4;
    } else {
        pushEmpty(*n);
        p = 3;
    }
    if (m.is(p, RuleId::CatchClause)) {
        m.push(*n, p);
        ++p;
    } else {
        pushEmpty(*n);
    }
    // An empty finally block and a missing finally both give an empty handle.
    if (m.is(p, TokenKind::Finally) && p + 2 < m.count() && m.is(p + 2, RuleId::StatementList)) m.push(*n, p + 2);
    else pushEmpty(*n);
    result = std::move(n);
}

// CatchClause: CatchClause? "catch" "(" Expression Identifier ")" "{" StatementList? "}"
void catchClause(const RuleMatch& m, NodeRef& result) {
    int o;
    // Records from o: "catch", "(", the caught expression at o + 2, the name at o + 3, then ")",
    // "{", and the list at o + 6. The clause is placed at the name and takes its text.
    NodeRef clauses = growingList(m, RuleId::CatchClause, NodeKind::Catch, 1, o);
    NodeRef clause = m.makeRecordNode(o + 3, NodeKind::CatchClause);
    setText(*clause, m.text(o + 3));
    m.push(*clause, o + 2);
    if (m.is(o + 6, RuleId::StatementList)) m.push(*clause, o + 6);
    else pushEmpty(*clause);
    pushNode(*clauses, clause);
    result = std::move(clauses);
}

// ReturnStatement: "return" Expression?
// ThrowStatement: "throw" Expression
void returnOrThrow(const RuleMatch& m, NodeRef& result, uint32_t kind) {
    NodeRef n = m.makeNode(kind);
    // A count of 2 means an expression follows the keyword. A bare `return` gets no operand.
    if (m.count() == 2) m.push(*n, 1);
    result = std::move(n);
}

// SynchronizedBlock: ("synchronized" | "synchronized_read" | "synchronized_write") "(" (MemberAccess | Identifier) ")" "{" StatementList? "}"
void synchronizedBlock(const RuleMatch& m, NodeRef& result) {
    // The keyword at record 0 picks the kind, and the plain "synchronized" keeps the default. The
    // target at record 2 is the first operand.
    uint32_t kind = NodeKind::Synchronized;
    if (m.is(0, TokenKind::SynchronizedRead)) kind = NodeKind::SynchronizedRead;
    else if (m.is(0, TokenKind::SynchronizedWrite)) kind = NodeKind::SynchronizedWrite;
    NodeRef n = m.makeNode(kind);
    m.push(*n, 2);
    if (m.count() > 5) m.push(*n, 5);
    result = std::move(n);
}

}  // namespace build
