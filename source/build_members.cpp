// Builders of the lists that hold a program together (statement and member
// head lists, string lists, using blocks) and of annotations and native
// import blocks.
#include "foundation/ascii_case.h"
#include "foundation/text_escape.h"
#include "source/builders.h"
#include "syntax/scanner.h"

namespace build {
namespace {

bool isName(const RuleMatch& m, int k) { return m.is(k, RuleId::Identifier) || m.is(k, TokenKind::Identifier); }

// Compares the two texts ignoring ASCII letter case only, so "\"StdCall\"" matches "\"stdcall\"".
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return qestl::sameIgnoringAsciiCase(a.data(), a.size(), b.data(), b.size());
}

// The flag of the calling convention a Native annotation names. The value
// keeps the quotes of the string literal it was written as; a bare word
// names nothing.
uint32_t conventionOf(std::string_view value) {
    // The names keep their quotes, so a value must carry them too. An unquoted stdcall, or any
    // unlisted convention, gets no flag and returns 0.
    static constexpr struct {
        const char* quoted;
        uint32_t flag;
    } kConventions[] = {{"\"stdcall\"", NodeFlag::Stdcall},
                        {"\"cdecl\"", NodeFlag::Cdecl},
                        {"\"fastcall\"", NodeFlag::Fastcall},
                        {"\"pascal\"", NodeFlag::Pascal}};
    for (const auto& c : kConventions)
        if (sameIgnoringCase(value, c.quoted)) return c.flag;
    return 0;
}

// Only the first CallConvention parameter that has a value is consulted. If its value names no
// convention, the result is 0 even when a later CallConvention parameter would name one.
uint32_t nativeConvention(const qeAbstractNode& native) {
    for (const NodeRef& parameter : native.operands) {
        if (!parameter || parameter->text.view() != "CallConvention" || parameter->operands.empty()) continue;
        const qeAbstractNode* value = parameter->operands[0].get();
        return value ? conventionOf(value->text.view()) : 0;
    }
    return 0;
}

// The node keeps the token's raw text, so a string token keeps its quotes. conventionOf relies on
// this for annotation values.
NodeRef tokenNode(const RuleMatch& m, int k, uint32_t kind) {
    NodeRef n = m.makeRecordNode(k, kind);
    setText(*n, m.text(k));
    return n;
}

}  // namespace

// NotNilptr is set by any annotation of that name, and repeats are harmless. Native and its
// convention come only from the first Native annotation, and only when withNative is set.
uint32_t annotationFlags(const qeAbstractNode& list, bool withNative) {
    uint32_t flags = 0;
    const qeAbstractNode* firstNative = nullptr;
    for (const NodeRef& a : list.operands) {
        if (!a) continue;
        if (a->text.view() == "NotNilptr") flags |= NodeFlag::NotNilptr;
        if (a->text.view() == "Native" && !firstNative) firstNative = a.get();
    }
    if (withNative && firstNative) flags |= NodeFlag::Native | nativeConvention(*firstNative);
    return flags;
}

// StatementList: StatementList? StatementBody
// ClassMember: ClassMember? AnnotationList? AccessModifier? (MethodMember | InterfaceMember | NativeImportBlock | NativeFunctionDeclaration | ClassDeclaration | EnumDeclaration | InterfaceDeclaration | DeclarationStatement)
// AnnotatedInterfaceMember: AnnotatedInterfaceMember? AnnotationList? InterfaceMember
// PackageMember: PackageMember? AnnotationList? AccessModifier? (PackageDeclaration | ClassDeclaration | EnumDeclaration | InterfaceDeclaration)
// TopLevelItems: TopLevelItems? AnnotationList? (DeclareDirective | MethodDefinition | UsingBlock | IncludeDirective | RequireDirective | NativeImportBlock | PackageDeclaration | DeclarationStatement | ClassDeclaration | EnumDeclaration | InterfaceDeclaration | Expression ";")
void memberList(const RuleMatch& m, NodeRef& result, uint32_t ruleId) {
    // In the left-recursive form, the list built so far comes first and p steps past it. Example:
    // ClassMember AnnotationList "public" MethodMember puts the head at 0, the annotations at 1,
    // the access word at 2 and the member at 3.
    NodeRef head;
    int p = 0;
    if (m.is(0, ruleId)) {
        head = m.node(0);
        p = 1;
    }
    NodeRef annotations;
    if (m.is(p, RuleId::AnnotationList)) annotations = m.node(p++);
    uint32_t access = 0;
    if (m.is(p, RuleId::AccessModifier)) {
        std::string_view word = m.text(p++);
        // Any other access word gives 0, so no access flag is added.
        access = word == "public" ? NodeFlag::Public : word == "protected" ? uint32_t{NodeFlag::Protected} : 0u;
    }
    NodeRef member = m.node(p);
    if (member && annotations) {
        member->setAnnotations(annotations);
        member->flags |= NodeFlag::Annotated | annotationFlags(*annotations, true);
    }
    if (member && access != 0) member->flags |= access;
    // Without an earlier list, the first member itself stands for the list. Later members are then
    // appended to that first member's children.
    if (head) {
        head->editChildren().pushBack(member);
        result = std::move(head);
    } else {
        result = std::move(member);
    }
}

// AnnotationList: AnnotationList? Annotation
void annotationList(const RuleMatch& m, NodeRef& result) {
    int p;
    // p is then used as the position of this match's new annotation.
    NodeRef list = growingList(m, RuleId::AnnotationList, NodeKind::AnnotationList, 1, p);
    m.push(*list, p);
    result = std::move(list);
}

// Annotation: "@" Identifier ("(" AnnotationArguments ")")?
void annotation(const RuleMatch& m, NodeRef& result) {
    NodeRef n = m.makeNode(NodeKind::Annotation);
    setText(*n, m.text(1));
    NodeRef arguments = m.node(3);
    // With parentheses the match has more than two parts. The argument list's operands are moved
    // into the annotation, so its parameters become its own operands.
    if (m.count() > 2 && arguments) n->operands.swap(arguments->operands);
    result = std::move(n);
}

// AnnotationArguments: (AnnotationArguments ",")? Identifier ("=" (Identifier | Literal))?
void annotationArguments(const RuleMatch& m, NodeRef& result) {
    int p;
    NodeRef list = growingList(m, RuleId::AnnotationArguments, NodeKind::List, 2, p);
    // Each parameter is named by its identifier. For "CallConvention = \"cdecl\"", the parameter's
    // text is CallConvention and its single operand's text is "\"cdecl\"", quotes included.
    NodeRef parameter = tokenNode(m, p, NodeKind::List);
    // More parts after the identifier mean "=" follows, with the value two positions on.
    if (p + 1 < m.count()) pushNode(*parameter, tokenNode(m, p + 2, NodeKind::List));
    pushNode(*list, parameter);
    result = std::move(list);
}

// NativeImportBlock: "import" TokenKind::String? "{" NativeFunctionList? "}" ";"
void nativeImport(const RuleMatch& m, NodeRef& result) {
    NodeRef n = m.makeNode(NodeKind::NativeImport);
    int p;
    // Without a library string, the block becomes a dynamic import named "$dynamiclibrary" and the
    // brace sits at 1, so the function list is at 2. With a string, the list is at 3.
    if (!m.is(1, TokenKind::String)) {
        n->kind = NodeKind::DynamicNativeImport;
        setText(*n, "$dynamiclibrary");
        p = 2;
    } else {
        std::string_view quoted = m.text(1);
        // Only the outer quote characters are dropped before unescaping. A text shorter than two
        // characters becomes empty.
        qestl::qestringA unquoted(quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string_view());
        qestl::unescape(unquoted);
        setText(*n, unquoted.view());
        p = 3;
    }
    // Empty braces leave the import node without operands.
    if (m.is(p, RuleId::NativeFunctionList)) m.push(*n, p);
    result = std::move(n);
}

// NativeFunctionList: NativeFunctionList? NativeFunctionDeclaration?
void nativeFunctionList(const RuleMatch& m, NodeRef& result) {
    int p;
    NodeRef list = growingList(m, RuleId::NativeFunctionList, NodeKind::Group, 1, p);
    m.push(*list, p);
    result = std::move(list);
}

// NativeFunctionDeclaration: TypeReference ("cdecl" | "stdcall" | "fastcall" | "pascal")? Identifier "(" NativeParameterList? ")" ";"
void nativeFunction(const RuleMatch& m, NodeRef& result) {
    NodeRef n = m.makeNode(NodeKind::NativeFunction);
    m.push(*n, 0);
    int name = 1;
    // The convention node is pushed even when no keyword is written. This keeps operand 0 the
    // return type, operand 1 the convention and operand 2 the parameter list.
    NodeRef convention = m.makeRecordNode(1, NodeKind::StringLiteral);
    if (m.is(1, TokenKind::Cdecl) || m.is(1, TokenKind::Stdcall) || m.is(1, TokenKind::Fastcall) ||
        m.is(1, TokenKind::Pascal)) {
        setText(*convention, m.text(1));
        name = 2;
    }
    pushNode(*n, convention);
    setText(*n, m.text(name));
    // The parameter list sits two past the name, after "("; when it is absent, an empty slot takes
    // its place.
    if (m.is(name + 2, RuleId::NativeParameterList) && m.nodePtr(name + 2)) m.push(*n, name + 2);
    else pushEmpty(*n);
    result = std::move(n);
}

// NativeParameterList: (NativeParameterList ",")? (Identifier (TokenKind::Multiplicative | "&")? Identifier? | "...")
void nativeParameterList(const RuleMatch& m, NodeRef& result) {
    int p;
    NodeRef list = growingList(m, RuleId::NativeParameterList, NodeKind::List, 2, p);
    NodeRef parameter = tokenNode(m, p, NodeKind::List);
    NodeRef marker, name;
    int q = p + 1;
    // Any token after the type that is not a name is the "*" or "&" marker. For "char * s" the
    // parameter "char" gets marker "*" and name "s". For "int n" the marker is empty and the name
    // is n. A "..." parameter has neither.
    if (p + 1 < m.count() && !isName(m, p + 1)) {
        marker = tokenNode(m, p + 1, NodeKind::List);
        q = p + 2;
    }
    if (q < m.count() && isName(m, q)) name = tokenNode(m, q, NodeKind::List);
    // Both are pushed even when empty, so every parameter has exactly two operands at fixed
    // positions.
    pushNode(*parameter, marker);
    pushNode(*parameter, name);
    pushNode(*list, parameter);
    result = std::move(list);
}

// UsingItem: UsingItem? DottedName ";"
void usingItem(const RuleMatch& m, NodeRef& result) {
    int p;
    NodeRef items = growingList(m, RuleId::UsingItem, NodeKind::Using, 1, p);
    m.push(*items, p);
    result = std::move(items);
}

// DottedName: DottedName "." Identifier | Identifier
void dottedName(const RuleMatch& m, NodeRef& result) {
    // A dotted name becomes a chain running from its last part back to its first. "a.b.c" gives a
    // node with text c, whose operand has text b, whose operand has text a.
    NodeRef n = m.makeNode(NodeKind::StringLiteral);
    if (m.is(0, RuleId::DottedName)) {
        m.push(*n, 0);
        setText(*n, m.text(2));
    } else {
        setText(*n, m.text(0));
    }
    result = std::move(n);
}

// StringList: (StringList ",")? TokenKind::String
void stringList(const RuleMatch& m, NodeRef& result) {
    int p;
    NodeRef list = growingList(m, RuleId::StringList, NodeKind::ArrayInitializer, 2, p);
    // Each item keeps the string token's raw text, quotes and escapes included, unlike literal and
    // nativeImport, which strip and unescape theirs.
    pushNode(*list, tokenNode(m, p, NodeKind::StringLiteral));
    result = std::move(list);
}

}  // namespace build
