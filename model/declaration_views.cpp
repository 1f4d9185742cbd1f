/*
 * These helpers read declarations as AST nodes. The IR views take parameters from the node's
 * operand 2: each operand of that list is one parameter, whose text is its name and whose operand
 * 0 is its type. IROperator trims the node's text into an operator name, and IRTemporaryClass
 * names an unnamed class after its position. formatDeclaration renders an IRObject as one line of
 * text.
 */
#include "model/declaration_views.h"

#include <cstdio>

namespace model {

// A null node or an index past the operands gives an empty handle, so the chained calls below end
// in an empty handle and not in a bad index.
NodeHandle IRCore::operandOf(const NodeHandle& node, size_t i) {
    if (!node || i >= node->operands.size()) return {};
    return node->operands[i];
}

size_t IRFunction::parameterCount() const {
    // Operand 2 is the parameter list; with none the count is 0.
    const NodeHandle list = operandOf(node, 2);
    return list ? list->operands.size() : 0;
}

qestl::qestringA IRFunction::parameterName(size_t i) const {
    const NodeHandle parameter = operandOf(operandOf(node, 2), i);
    return parameter ? qestl::qestringA(parameter->text.view()) : qestl::qestringA();
}

// Operand 0 of the i-th parameter is its type node.
NodeHandle IRFunction::parameterType(size_t i) const { return operandOf(operandOf(operandOf(node, 2), i), 0); }

IROperator::IROperator(NodeHandle declaration) : IRFunction(std::move(declaration)) {
    if (!node) return;
    std::string_view text = node->text.view();
    // Tab, line feed, carriage return and space are trimmed from both ends: "  + \n" becomes "+".
    auto blank = [](char c) { return c == 9 || c == 10 || c == 13 || c == 32; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    operatorName.assign(text.data(), text.size());
}

IRTemporaryClass::IRTemporaryClass(NodeHandle declaration) : IRClass(std::move(declaration)) {
    if (node)
        generatedName = qestl::qestringA::format("anonymous_class_%d_%d@%d", static_cast<int>(node->startLine()),
                                                 static_cast<int>(node->startColumn()),
                                                 static_cast<int>(node->fileIndex()));
}

// The words come in a fixed order: "public " for an owned object, "static ", then "final " on a
// const function or "const " on anything else. A variable shows its name, then a tab and its type
// when it has one. Anything else shows its type, a space and its name, and a function adds its
// parameters in parentheses. An owned static function f returning int with parameter int x gives
// "public static int f(int x)".
qestl::qestringA formatDeclaration(IRObject& object) {
    qestl::qestringA text;
    if (object.ownerObject() != nullptr) text.append("public ");
    if (object.isStatic()) text.append("static ");
    const bool function = object.kind == kKindFunction;
    if (object.isConst()) text.append(function ? "final " : "const ");
    // A function shows its return type and anything else its value type; with none the type text
    // is empty.
    IRObject* shownType = asObject(function ? object.returnType() : object.valueType());
    const qestl::qestringA typeName = shownType ? shownType->displayName() : qestl::qestringA();
    if (object.kind == kKindVariable) {
        text.append(object.displayName());
        if (!typeName.empty()) {
            text.append("\t");
            text.append(typeName);
        }
        return text;
    }
    text.append(typeName);
    text.append(" ");
    text.append(object.displayName());
    if (!function) return text;
    text.append("(");
    for (uint64_t i = 0; i < object.parameterCount(); ++i) {
        // The comma comes before the null check, so a missing parameter still leaves its place in
        // the list.
        if (i) text.append(", ");
        IRObject* parameter = asObject(object.parameter(i));
        if (parameter == nullptr) continue;
        IRObject* parameterType = asObject(parameter->valueType());
        if (parameterType) text.append(parameterType->displayName());
        const qestl::qestringA parameterName = parameter->displayName();
        // Names beginning with '$' are hidden, such as the "$UNUSED_PARAM_n" names given to
        // unnamed parameters.
        if (!parameterName.empty() && parameterName[0] != '$') {
            text.append(" ");
            text.append(parameterName);
        }
    }
    text.append(")");
    return text;
}

void bindObjectToNode(const NodeHandle& node, IRObject* object) {
    if (node) node->setOwner(object);
}

}  // namespace model
