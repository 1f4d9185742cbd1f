/*
 * Runs source text through qeSourceProcessor and checks the trees its builders produce. The cases
 * cover constant folding, unary forms, right shifts written as two tokens, page fragments, doc
 * comments, for-each loops, text spans, member lists and node release. `parse` registers a
 * recording sink with the logger around the parse and keeps the compilation unit's first child. It
 * also keeps the project's stored text for that child's file. `flat` and `rhs` turn printed trees
 * into one line, so expected trees can be written as plain strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/logger.h"
#include "probe/ast_print.h"
#include "source/source_processor.h"
#include "source/source_project.h"

namespace {

using NodeRef = _KNode<qeAbstractNode>;

// Keeps each logged message whole as one entry in `lines`.
class RecordingSink final : public qestl::qelogcat_stream {
public:
    int write(uint32_t, const char* text, uint32_t length) override {
        lines.emplace_back(text, length);
        return 0;
    }
    std::vector<std::string> lines;
};

struct Parsed {
    bool ok;
    NodeRef unit;                     // the compilation unit
    std::string source;               // the text parsed (a page's generated source)
    std::vector<std::string> errors;  // the lines logged
};

// Parses the text through the source processor as the file `path` would be.
Parsed parse(std::string_view text, const char* path = "builders.k") {
    // The sink is local, and logcatSetUp is called again after parsing, before the sink goes out
    // of scope.
    RecordingSink sink;
    logcatSetUp();
    logcatAddSink(&sink);
    Parsed p;
    {
        SourceProject project;
        qeSourceProcessor processor;
        NodeRef unit;
        // Success means exactly kParsed. The path is widened before it is passed in.
        p.ok = processor.parseSourceText(project, qestl::widen(path), text.data(), text.size(), unit) == kParsed;
        // The stored text is looked up by the child's fileIndex, not the path. For a page, that is
        // the generated source its spans refer to.
        if (p.ok && unit && !unit->children().empty()) {
            p.unit = unit->children()[0];
            const char* source = project.fileText(unit->children()[0]->fileIndex());
            if (source != nullptr) p.source = source;
        }
    }
    logcatSetUp();
    p.errors = sink.lines;
    return p;
}

// A printed tree on one line.
std::string flat(const std::string& text) {
    // Each newline and the spaces after it become one space. For example, "(A\n  (B))" becomes "(A
    // (B))".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        out += ' ';
    }
    return out;
}

// Preorder traversal: a node, then its operands, then its children. Empty slots are skipped.
void collect(const qeAbstractNode* node, std::vector<const qeAbstractNode*>& out) {
    if (node == nullptr) return;
    out.push_back(node);
    for (const NodeRef& operand : node->operands) collect(operand.get(), out);
    for (const NodeRef& child : node->children()) collect(child.get(), out);
}

// The right-hand side of `x = ...;`, printed on one line.
std::string rhs(std::string_view expression) {
    // The statement `x = ...` has the target and the value as its two operands. Any other shape
    // returns "", so the comparison fails rather than indexing past the end.
    Parsed p = parse("x = " + std::string(expression) + ";");
    EXPECT_TRUE(p.ok) << expression;
    if (!p.ok || p.unit->operands.size() != 2) return "";
    return flat(ast_print::toText(p.unit->operands[1].get()));
}

TEST(Builders, DivisionByConstantZeroStopsTheTree) {
    Parsed p = parse("int a = 1;\nint b = 4 / 0;\nint c = 2;");
    EXPECT_FALSE(p.ok);
    ASSERT_FALSE(p.errors.empty());
    EXPECT_EQ(p.errors[0], "builders.k(行:2, 字:13) [Error]错误:\n\n除零错误\n");
    EXPECT_FALSE(parse("int b = 1.5 % 0;").ok);
    EXPECT_TRUE(parse("int b = 1.5 % 0.5;").ok);
}

// Worked folds: 1+2*3 gives 7, -7%2 gives -1, (1<<4)|0x0F is 16|15 = 31. `a + 1 + 2` groups left,
// so `a + 1` cannot fold and the 2 stays separate. A string plus a char concatenates, and the
// escape is printed as written.
TEST(Builders, FoldsThroughTheLadder) {
    EXPECT_EQ(rhs("1 + 2 * 3"), "(IntegerLiteral \"7\")");
    EXPECT_EQ(rhs("-7 % 2"), "(IntegerLiteral \"-1\")");
    EXPECT_EQ(rhs("(1 << 4) | 0x0F"), "(IntegerLiteral \"31\")");
    EXPECT_EQ(rhs("-(-5)"), "(IntegerLiteral \"5\")");
    EXPECT_EQ(rhs("a + 1 + 2"), "(Expression \"+\" (Expression \"+\" (Name \"a\") (IntegerLiteral \"1\")) (IntegerLiteral \"2\"))");
    EXPECT_EQ(rhs("\"a\\tb\" + 'c'"), "(StringLiteral \"a\\tbc\")");
}

// A prefix operator prints `_` for its empty first operand, while a postfix one has a single
// operand. A negated literal folds to a literal.
TEST(Builders, UnaryForms) {
    EXPECT_EQ(rhs("-v"), "(Expression \"-\" _ (Name \"v\"))");
    EXPECT_EQ(rhs("v++"), "(Expression \"++\" (Name \"v\"))");
    EXPECT_EQ(rhs("!a"), "(Expression \"!\" _ (Name \"a\"))");
    EXPECT_EQ(rhs("-2.5"), "(FloatLiteral \"-2.5\")");
}

// Two `>` tokens separated by spaces or a comment read as `>>`, so 64 >> 2 folds to 16.
TEST(Builders, RightShiftOfTwoSeparateTokens) {
    EXPECT_EQ(rhs("a > > b"), "(Expression \">>\" (Name \"a\") (Name \"b\"))");
    EXPECT_EQ(rhs("64 >  /* c */ > 2"), "(IntegerLiteral \"16\")");
}

// Both the declared overload and the member call name the operator ">>" despite the split. Node
// kinds here are checked by raw number.
TEST(Builders, SpacedRightShiftNamesTheSameOperator) {
    Parsed p = parse("class C { int operator > /* c */ > (int n) { } void f() { a.operator> >(b); } };");
    ASSERT_TRUE(p.ok);
    const qeAbstractNode* overload = p.unit->operands[1].get();
    ASSERT_EQ(overload->kind, 25u);
    EXPECT_EQ(overload->text.view(), ">>");
    const qeAbstractNode* call = overload->children()[0]->operands[4].get();
    ASSERT_EQ(call->kind, 38u);
    EXPECT_EQ(call->operands[0]->operands[1]->text.view(), ">>");
}

// In a .ksp page, each HTML run becomes a response.print call whose argument is the stored HTML.
TEST(Builders, FragmentCallPrintsTheStoredHtml) {
    Parsed p = parse("<p>\n<% int x = 1; %>\n<b>hi</b>", "page.ksp");
    ASSERT_TRUE(p.ok);
    const std::string tree = flat(ast_print::toText(p.unit.get()));
    const std::string print = "(Call (Expression \".\" (Name \"response\") (Name \"print\")) _ (List (StringLiteral ";
    const size_t first = tree.find(print + "\"<p>\")))");
    ASSERT_NE(first, std::string::npos) << tree;
    EXPECT_NE(tree.find(print + "\"<b>hi</b>\")))", first), std::string::npos) << tree;
    // The names it adds stand for the whole call in the source.
    std::vector<const qeAbstractNode*> all;
    collect(p.unit.get(), all);
    std::vector<std::string> spans;
    for (const qeAbstractNode* node : all) {
        // The textEnd bound keeps substr inside the generated source.
        if (node->text.view() != "response" || node->textEnd() > p.source.size()) continue;
        std::string span = p.source.substr(node->textStart(), node->textEnd() - node->textStart());
        if (span.find("___print_html_source__") != std::string::npos) spans.push_back(span);
    }
    // Fragment indices count up from 0 in source order.
    EXPECT_EQ(spans, (std::vector<std::string>{"___print_html_source__(0)", "___print_html_source__(1)"}));
    // Outside a page the call stays as written.
    Parsed outside = parse("___print_html_source__(0);");
    ASSERT_TRUE(outside.ok);
    EXPECT_EQ(outside.unit->operands[0]->text.view(), "___print_html_source__");
}

// Comments before the first token join in order. The block comment keeps no newline, the line
// comment keeps its own, and the blank line is dropped.
TEST(Builders, DocCommentsAttachToTheFirstToken) {
    Parsed p = parse("/* one */\n// two\n\nstatic class A { };");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.unit->docComment().view(), "/* one */// two\n");
    // A comment between declarations goes to the next one alone.
    Parsed later = parse("class A { };\nclass B { };\n/** c */ class C { }; class D { };");
    ASSERT_TRUE(later.ok);
    ASSERT_EQ(later.unit->children().size(), 3u);
    EXPECT_EQ(later.unit->docComment().view(), "");
    EXPECT_EQ(later.unit->children()[0]->docComment().view(), "");
    EXPECT_EQ(later.unit->children()[1]->docComment().view(), "/** c */");
    EXPECT_EQ(later.unit->children()[2]->docComment().view(), "");
}

// The for-each loop's second operand is a separate node copying the variable name. Its serial is
// the name's serial with the top bit set.
TEST(Builders, ForEachCopiesTheNameIntoADistinctNode) {
    Parsed p = parse("void f() { for (int v : list) { } }");
    ASSERT_TRUE(p.ok);
    const qeAbstractNode* loop = p.unit->operands[4].get();
    ASSERT_EQ(loop->kind, 93u);
    const qeAbstractNode* name = loop->operands[0]->operands[1]->operands[0].get();
    const qeAbstractNode* copy = loop->operands[1].get();
    EXPECT_NE(name, copy);
    EXPECT_EQ(copy->text.view(), "v");
    EXPECT_EQ(copy->serial, name->serial | 0x80000000u);
}

// The span covers only `A(1)`, while the start column, 4, is where `new` begins after "x = ".
TEST(Builders, TextSpansOfCallsStartAtTheCallee) {
    std::string text = "x = new A(1);";
    Parsed p = parse(text);
    ASSERT_TRUE(p.ok);
    const qeAbstractNode* call = p.unit->operands[1].get();
    EXPECT_EQ(text.substr(call->textStart(), call->textEnd() - call->textStart()), "A(1)");
    EXPECT_EQ(call->startColumn(), 4u);  // the node itself starts at "new"
}

// With three members, the head node has two children, and the second child holds `c`.
TEST(Builders, HeadListCarriesLaterMembersInItsChildren) {
    Parsed p = parse("class C { int a; int b; int c; };");
    ASSERT_TRUE(p.ok);
    const qeAbstractNode* head = p.unit->operands[1].get();
    ASSERT_EQ(head->children().size(), 2u);
    EXPECT_EQ(head->children()[1]->operands[1]->operands[0]->text.view(), "c");
}

// The printed body separates the statements with " | " and ends with an (Empty) node.
TEST(Builders, StatementsOfOneRecordKeepTheirConstructsNode) {
    Parsed p = parse("void f() { if (a) b(); else { c(); } while (d) e = 1; { int g; } }");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(
        flat(ast_print::toText(p.unit.get())),
        "(Method \"f\" _ (Name \"void\") _ _ (If (Name \"a\") (Call (Name \"b\") _) (Block (Call (Name \"c\") _)) | "
        "(While (Name \"d\") (Expression \"=\" (Name \"e\") (IntegerLiteral \"1\"))) | (Block (VariableDeclaration "
        "(Name \"int\") (VariableDeclaration (VariableDeclaration \"g\"))))) (Empty))");
}

// Both a successful parse and one failing on a repeated `default` give back every live node once
// `Parsed` is destroyed.
TEST(Builders, EveryNodeIsReleasedWithTheTree) {
    if (!kListsLiveNodes) GTEST_SKIP() << "an optimised build lists no nodes";
    size_t before = LiveNodeRegistry::count();
    {
        Parsed p = parse(
            "package p { class A<T> : B { A() { } int f(int a) throws E { for (int i = 0; i < a; i++) { g(i); } "
            "for (int v : l) { } switch (a) { case 1: break; default: } try { } catch (E e) { } return a; } }; };\n"
            "import \"k.dll\" { int stdcall f(char * p, ...); };\nusing { a.b; };\n");
        ASSERT_TRUE(p.ok);
        EXPECT_GT(LiveNodeRegistry::count(), before);
    }
    EXPECT_EQ(LiveNodeRegistry::count(), before);
    {
        Parsed failed = parse("void f() { switch (a) { default: default: } }");
        EXPECT_FALSE(failed.ok);
    }
    EXPECT_EQ(LiveNodeRegistry::count(), before);
}

}  // namespace
