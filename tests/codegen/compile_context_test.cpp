// The compile context's mechanics that no probe command reaches: binding,
// jump scopes, code-list guards, local names, version numbers, case labels,
// name steps and translation tables.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "codegen/candidate_pickers.h"
#include "codegen/compile_context.h"
#include "codegen/compile_utilities.h"
#include "codegen/instructions.h"
#include "codegen/resource_table.h"
#include "foundation/json.h"
#include "model/candidate_rank.h"
#include "model/class_object.h"
#include "model/function_object.h"
#include "model/opcodes.h"
#include "options/compile_options.h"
#include "source/ast_nodes.h"

namespace {

using model::Operand;
using qestl::SmartPtr;

// Builds a jmp whose single operand is a pending label linked to label. bindLabels later rewrites
// that operand once label has a destination. The link holds the address of the caller's Operand,
// so label must outlive the binding.
SmartPtr jumpTo(Operand& label) {
    Operand pending(0, model::kPendingLabel, 0);
    pending.linkTo(&label);
    return codegen::makeInstructionWithOperand(model::kOpJmp, pending);
}

TEST(CodeLists, BindingResolvesOnlyLabelsWithADestination) {
    CompileContext context;
    Operand bound, unbound;
    context.emitter().emit(jumpTo(bound), model::NodeHandle());
    context.emitter().emit(jumpTo(unbound), model::NodeHandle());
    SmartPtr end = context.emitter().emit(codegen::makeInstruction(model::kOpExit, 0), model::NodeHandle());
    // Only bound gets a destination: the exit instruction, with a displacement of 4.
    bound.target = end;
    bound.displacement = 4;
    // bindLabels(0, 3) covers all three instructions. The linked operand becomes an object
    // reference carrying the label's target and displacement, and its link is cleared. The operand
    // linked to unbound stays pending.
    context.bindLabels(0, 3);
    const auto* first = context.emitter().codeAt(0).as<model::cbircode>();
    EXPECT_EQ(first->operands[0].kind, model::kObjectReference);
    EXPECT_EQ(first->operands[0].target, end);
    EXPECT_EQ(first->operands[0].displacement, 4);
    EXPECT_EQ(first->operands[0].link(), nullptr);
    EXPECT_EQ(context.emitter().codeAt(1).as<model::cbircode>()->operands[0].kind, model::kPendingLabel);
    // Index 3 is one past the last instruction and gives an empty handle.
    EXPECT_FALSE(context.emitter().codeAt(3));
    // A range that is empty or reversed binds nothing.
    context.bindLabels(2, 1);
    EXPECT_EQ(context.emitter().codeAt(1).as<model::cbircode>()->operands[0].kind, model::kPendingLabel);
}

TEST(CodeLists, BindingAfterAnErrorDiscardsTheCurrentList) {
    CompileContext context;
    Operand label;
    context.emitter().emit(jumpTo(label), model::NodeHandle());
    // This error is counted because no capture is open, unlike in the next test.
    context.reportError(diag::InternalError, model::NodeHandle());
    ASSERT_EQ(context.errorCount(), 1u);
    // With an error counted, binding throws away the whole current list instead of resolving its
    // labels.
    context.bindLabels(0, 1);
    EXPECT_TRUE(context.emitter().current().empty());
    EXPECT_FALSE(context.emitter().lastInstruction());
}

TEST(CodeLists, ACapturedErrorDoesNotCountOrDiscard) {
    CompileContext context;
    DiagnosticCapture capture;
    capture.begin(context.diagnostics());
    context.emitter().emit(codegen::makeInstruction(model::kOpExit, 0), model::NodeHandle());
    // With a capture open, the error is recorded in the diagnostics but not counted. Binding
    // therefore keeps the list.
    context.reportError(diag::InternalError, model::NodeHandle());
    EXPECT_TRUE(context.diagnostics().hasErrors());
    EXPECT_EQ(context.errorCount(), 0u);
    context.bindLabels(0, 1);
    EXPECT_EQ(context.emitter().current().size(), 1u);
    // Closing the capture also clears the errors it recorded, so hasErrors turns false again.
    capture.close(context.diagnostics());
    EXPECT_EQ(context.diagnostics().activeCapture(), nullptr);
    EXPECT_FALSE(context.diagnostics().hasErrors());
}

TEST(CodeLists, EmitCopiesTheTemplateAndEmitCopyOfKeepsIt) {
    CompileContext context;
    SmartPtr templ = codegen::makeInstruction(model::kOpExit, 0);
    // emitCopyOf emits a new instruction copied from the template and leaves the template as it
    // was.
    SmartPtr copy = context.emitter().emitCopyOf(*templ.as<model::cbircode>(), model::NodeHandle());
    EXPECT_FALSE(copy == templ);
    EXPECT_EQ(templ.as<model::cbircode>()->opcode, model::kOpExit);
    // emitToMainList also emits a copy. The main list is the current list here, so both copies are
    // on it, and this one is the last instruction.
    SmartPtr other = context.emitToMainList(*templ.as<model::cbircode>(), model::NodeHandle());
    EXPECT_EQ(context.emitter().list(kMainList).size(), 2u);
    EXPECT_EQ(context.emitter().lastInstruction(), other);
}

TEST(CodeLists, GuardRestoresTheListItReplaced) {
    CompileContext context;
    {
        CodeListGuard guard;
        // Passing true switches the current list to the member list. The guard records the main
        // list it replaced.
        context.emitter().switchCodeList(true, &guard);
        EXPECT_EQ(&context.emitter().current(), &context.emitter().list(kMemberCodeList));
        context.emitter().emit(codegen::makeInstruction(model::kOpExit, 0), model::NodeHandle());
    }
    // Leaving the block restored the main list as current, and the emitted instruction stayed on
    // the member list.
    EXPECT_EQ(&context.emitter().current(), &context.emitter().list(kMainList));
    EXPECT_EQ(context.emitter().list(kMemberCodeList).size(), 1u);

    CodeList replacement;
    {
        CodeListGuard guard;
        context.emitter().switchCodeList(false, &guard);
        // replaceWith puts replacement in place of the main list itself. After restore, both the
        // main slot and the current list refer to replacement.
        guard.replaceWith(&replacement, 0);
        guard.restore();
        guard.restore();  // inactive now
    }
    EXPECT_EQ(&context.emitter().list(kMainList), &replacement);
    EXPECT_EQ(&context.emitter().current(), &replacement);
}

TEST(JumpScopes, RestoreGivesBackExactlyWhatTheScopeInstalled) {
    CompileContext context;
    JumpScope loop;
    // kJumpAll installs this scope's labels for every jump kind, so break and continue now lead
    // into loop.
    context.emitter().enterJumpScope(loop, kJumpAll);
    Operand* loopBreak = context.emitter().jumpTarget(kJumpBreak);
    Operand* loopContinue = context.emitter().jumpTarget(kJumpContinue);
    {
        JumpScope sw;
        // sw installs break only. Continue still reaches the loop's label, and sw saves the loop's
        // break target and nothing for continue.
        context.emitter().enterJumpScope(sw, kJumpBreak);
        EXPECT_EQ(context.emitter().jumpTarget(kJumpBreak), &sw.target(kJumpBreak));
        EXPECT_EQ(context.emitter().jumpTarget(kJumpContinue), loopContinue);
        EXPECT_EQ(sw.savedList(kJumpBreak), loopBreak);
        EXPECT_EQ(sw.savedList(kJumpContinue), nullptr);
        // restore(kJumpAll) gives back only what sw installed and empties its mask. sw's
        // destructor at the end of the block then has nothing left to restore.
        sw.restore(kJumpAll);
        EXPECT_EQ(context.emitter().jumpTarget(kJumpBreak), loopBreak);
        EXPECT_EQ(sw.mask(), 0u);
    }
    EXPECT_EQ(context.emitter().jumpTarget(kJumpBreak), loopBreak);
    // loop.restore(kJumpBreak) puts back the break target that was there before loop, which was
    // none. It clears only the break bit, leaving return and continue in the mask.
    loop.restore(kJumpBreak);
    EXPECT_EQ(context.emitter().jumpTarget(kJumpBreak), nullptr);
    EXPECT_EQ(context.emitter().jumpTarget(kJumpContinue), loopContinue);
    EXPECT_EQ(loop.mask(), kJumpReturn | kJumpContinue);
    EXPECT_EQ(&loop.target(3), &loop.target(0));  // any other selector: the fourth label
    EXPECT_NE(&loop.target(3), &loop.target(kJumpReturn));
}

TEST(JumpScopes, InheritingInstallsOnlyWhatIsActiveAndTheDestructorRestores) {
    CompileContext context;
    JumpScope body;
    context.emitter().enterJumpScope(body, kJumpReturn);
    {
        JumpScope guarded;
        // Inheriting installs fresh labels only for the kinds that currently have a target, which
        // is return alone here.
        context.emitter().inheritJumpScope(guarded);
        EXPECT_EQ(guarded.mask(), static_cast<uint32_t>(kJumpReturn));
        EXPECT_EQ(context.emitter().jumpTarget(kJumpReturn), &guarded.target(kJumpReturn));
        EXPECT_EQ(context.emitter().jumpTarget(kJumpBreak), nullptr);
    }
    // guarded's destructor gave the return target back to body.
    EXPECT_EQ(context.emitter().jumpTarget(kJumpReturn), &body.target(kJumpReturn));
}

TEST(Locals, PopLocalsDropsNamesAndKeepsSlots) {
    CompileContext context;
    // In kDeclareLocal mode, declareObject puts each variable into the current frame.
    context.setCompileMode(kDeclareLocal);
    auto declare = [&](const char* name) {
        return context.lookup().scopes().declareObject(
            name, model::makeObject(name, model::kKindVariable, SmartPtr(), 0), false);
    };
    declare("a");
    // mark is the index-entry count after a was declared. Popping to it removes the names b and c.
    const uint64_t mark = context.lookup().scopes().frame->indexEntryCount();
    declare("b");
    declare("c");
    context.emitter().popLocals(mark);
    EXPECT_EQ(context.lookup().scopes().frame->indexEntryCount(), mark);
    EXPECT_NE(context.lookup().scopes().frame->indexesOf("a"), nullptr);
    EXPECT_EQ(context.lookup().scopes().frame->indexesOf("b"), nullptr);
    EXPECT_EQ(context.lookup().scopes().frame->indexesOf("c"), nullptr);
    // The frame's members still hold all three slots; only the name index shrank.
    EXPECT_EQ(context.lookup().scopes().frame->members().size(), 3u);
    // A new local takes a new slot; the dropped ones are not reused.
    const Operand d = declare("d");
    EXPECT_EQ(context.lookup().scopes().frame->members().size(), 4u);
    // d takes slot 3, after the three slots that were kept.
    EXPECT_EQ(context.lookup().scopes().frame->indexesOf("d")->front(), 3u);
    (void)d;
    context.emitter().popLocals(10);  // a mark above the count drops nothing
    EXPECT_NE(context.lookup().scopes().frame->indexesOf("d"), nullptr);
}

TEST(Locals, FunctionStaticsGoToTheFirstHeapAndAreRenamedWhenReplaced) {
    CompileContext context;
    // In kDeclareLocalOnce mode, with a statics list set, a static local goes to the first heap
    // and the list, not to the frame.
    context.setCompileMode(kDeclareLocalOnce);
    std::vector<model::Container::NameEntry> statics;
    context.lookup().scopes().setFunctionStatics(&statics);
    SmartPtr counter = model::makeObject("counter", model::kKindVariable, SmartPtr(), 0);
    context.lookup().scopes().declareObject("counter", counter, true);
    ASSERT_EQ(statics.size(), 1u);
    EXPECT_TRUE(context.isListedSlotObject(model::asObject(counter)));
    EXPECT_NE(context.lookup().scopes().heaps[0]->indexesOf("counter"), nullptr);
    EXPECT_EQ(context.lookup().scopes().frame->members().size(), 0u);
    // Clearing the statics list renames the static in the first heap with the $_func_static_var_
    // prefix. It also stops counting it as a listed slot object.
    context.lookup().scopes().setFunctionStatics(nullptr);
    EXPECT_EQ(context.lookup().scopes().heaps[0]->indexesOf("counter"), nullptr);
    EXPECT_NE(context.lookup().scopes().heaps[0]->indexesOf("$_func_static_var_counter"), nullptr);
    EXPECT_FALSE(context.isListedSlotObject(model::asObject(counter)));
}

TEST(Versions, ParseVersionNumber) {
    EXPECT_EQ(parseVersionNumber(""), 0);
    // Parts fill 16-bit fields, with the last part written in the low field. For example, "1.2"
    // gives 1 << 16 | 2 = 65538.
    EXPECT_EQ(parseVersionNumber("1.2"), (int64_t{1} << 16) | 2);
    EXPECT_EQ(parseVersionNumber("1.2.3.4"), (int64_t{1} << 48) | (int64_t{2} << 32) | (int64_t{3} << 16) | 4);
    // Each part is read with C-style base detection, so a leading 0 means octal: "010" is 8.
    EXPECT_EQ(parseVersionNumber("010"), 8);
    EXPECT_EQ(parseVersionNumber("09"), 9);  // 8 and 9 still read in base 8
    // A fifth part is ignored.
    EXPECT_EQ(parseVersionNumber("1.2.3.4.5"), parseVersionNumber("1.2.3.4"));
    EXPECT_EQ(parseVersionNumber("1.-1"), -1);  // each part sign-extended before the OR
    // A leading + is accepted, and the part "x" reads as 0, so only the 2 remains, shifted into
    // the second field.
    EXPECT_EQ(parseVersionNumber("+2.x"), int64_t{2} << 16);
}

TEST(Switches, LabelOperandAtTheListEndPointsPastTheLastInstruction) {
    CodeList list;
    // On an empty list, even index 0 has no instruction and yields an empty operand.
    EXPECT_EQ(labelOperandAt(0, list).kind, 0u);  // empty list: nothing to refer to
    list.pushBack(codegen::makeInstruction(model::kOpExit, 0));
    list.pushBack(codegen::makeInstructionWithOperand(model::kOpJmp, Operand(0, model::kImmInt, 4)));
    // An index inside the list refers to that instruction with displacement 0.
    Operand at = labelOperandAt(1, list);
    EXPECT_EQ(at.kind, model::kObjectReference);
    EXPECT_EQ(at.target, list[1]);
    EXPECT_EQ(at.displacement, 0);
    // The index equal to the size refers to the last instruction, with displacement 16, so the
    // label lands just past it. Any larger index yields an empty operand.
    at = labelOperandAt(2, list);
    EXPECT_EQ(at.target, list[1]);
    EXPECT_EQ(at.displacement, 16);
    EXPECT_EQ(labelOperandAt(3, list).kind, 0u);
    CaseValueSet values;
    // insert returns false for a value already present, which is how a repeated case label shows.
    EXPECT_TRUE(values.insert(-5));
    EXPECT_FALSE(values.insert(-5));
    EXPECT_TRUE(values.contains(-5));
    EXPECT_FALSE(values.contains(5));
    // Falling values after rising ones: every value stays known.
    for (int64_t v : {1, 7, 3, 100, -2, 64}) EXPECT_TRUE(values.insert(v));
    // A value lower than an earlier one means the set is no longer rising, but every membership
    // answer stays exact.
    EXPECT_FALSE(values.rising());
    for (int64_t v : {-5, 1, 7, 3, 100, -2, 64}) EXPECT_FALSE(values.insert(v));
    EXPECT_FALSE(values.contains(2));
    // A hundred more values make the table grow. The values inserted before the growth are still
    // found, and 200 was never added.
    for (int64_t v = 300; v > 200; --v) EXPECT_TRUE(values.insert(v));  // the table grows
    EXPECT_TRUE(values.contains(201) && values.contains(64) && !values.contains(200));
    // Values that only fall: a repeat among them is found, and the order
    // they came in is not a rising one.
    CaseValueSet falling;
    for (int64_t v : {90, 40, 10, -3}) EXPECT_TRUE(falling.insert(v));
    EXPECT_FALSE(falling.rising());
    // A repeat among falling values is still caught, and 50, which lies between earlier values, is
    // accepted.
    EXPECT_FALSE(falling.insert(40));
    EXPECT_TRUE(falling.insert(50));
    EXPECT_FALSE(falling.insert(10));
    EXPECT_TRUE(falling.contains(-3) && falling.contains(50) && !falling.contains(0));
}

TEST(Objects, FlagOperations) {
    SmartPtr made = model::makeObject("x", model::kKindVariable, SmartPtr(), 0);
    model::IRObject* x = model::asObject(made);
    // setEnum switches the enum modifier on and off. hasModifiers needs every bit of its mask set,
    // so adding kModPackage fails.
    x->setEnum(true);
    EXPECT_TRUE(x->isEnum());
    EXPECT_TRUE(x->hasModifiers(model::kModEnum));
    EXPECT_FALSE(x->hasModifiers(model::kModEnum | model::kModPackage));
    x->setEnum(false);
    EXPECT_FALSE(x->isEnum());
    // setDeclared(false) sets the pending-declaration flag, and setDeclared(true) clears it.
    x->setDeclared(false);
    EXPECT_NE(x->flagsA & model::kFlagDeclarationPending, 0);
    x->setDeclared(true);
    EXPECT_EQ(x->flagsA & model::kFlagDeclarationPending, 0);
    model::NodeHandle node = makeAstNode(NodeKind::VariableDeclaration, "x");
    node->flags = NodeFlag::Public | NodeFlag::Static;
    // setDeclarationNode also brings the node's flags into the modifiers. In the low seven bits
    // only Public shows, not Static.
    x->setDeclarationNode(node);
    EXPECT_EQ(x->declarationNode.get(), node.get());
    EXPECT_EQ(x->modifiers & 0x7F, static_cast<uint32_t>(NodeFlag::Public));
}

TEST(NodeViews, OperandsNotChildrenAndAbsentPartsEmpty) {
    model::NodeHandle tryNode = makeAstNode(NodeKind::Try);
    model::NodeHandle block = makeAstNode(NodeKind::Block);
    model::NodeHandle clauses = makeAstNode(NodeKind::Catch);
    clauses->operands.pushBack(makeAstNode(NodeKind::CatchClause, "first"));
    tryNode->editChildren().pushBack(makeAstNode(NodeKind::Block));  // a child is never an operand
    tryNode->operands.pushBack(block);
    tryNode->operands.pushBack(clauses);
    // The try views read operands: operand 0 is the body and operand 1 the catch list. A clause
    // index past the end, a missing finally, or a null node gives an empty handle or zero.
    EXPECT_EQ(tryBodyNode(tryNode).get(), block.get());
    EXPECT_EQ(catchClauseCount(tryNode), 1u);
    EXPECT_EQ(catchClauseNode(tryNode, 0)->text.view(), "first");
    EXPECT_FALSE(catchClauseNode(tryNode, 1));
    EXPECT_FALSE(finallyNode(tryNode));
    EXPECT_EQ(catchClauseCount(model::NodeHandle()), 0u);

    model::NodeHandle method = makeAstNode(NodeKind::Method, "f");
    model::NodeHandle parameters = makeAstNode(NodeKind::List);
    parameters->operands.pushBack(makeAstNode(NodeKind::List, "a"));
    method->operands.pushBack(model::NodeHandle());  // no template parameters: an empty handle in place
    method->operands.pushBack(makeAstNode(NodeKind::Name, "int"));
    method->operands.pushBack(parameters);
    // An empty handle in operand 0 means the method is not a template.
    EXPECT_FALSE(model::IRFunction(method).isTemplate());
    // parameterNodeAt reads the list in operand 2 and gives an empty handle past its end.
    EXPECT_EQ(parameterNodeAt(method, 0)->text.view(), "a");
    EXPECT_FALSE(parameterNodeAt(method, 1));

    model::NodeHandle templ = makeAstNode(NodeKind::TemplateClass, "T");
    model::NodeHandle names = makeAstNode(NodeKind::List);
    names->operands.pushBack(makeAstNode(NodeKind::Name, "K"));
    templ->operands.pushBack(names);
    EXPECT_EQ(model::IRClass(templ).templateParameterCount(), 1u);
    EXPECT_EQ(model::IRClass(templ).templateParameter(0)->text.view(), "K");
    // Template parameters are counted only on TemplateClass nodes. The same node with its kind
    // changed to Class reports none.
    templ->kind = NodeKind::Class;
    EXPECT_EQ(model::IRClass(templ).templateParameterCount(), 0u);
    EXPECT_FALSE(model::IRClass(templ).templateParameter(0));
}

TEST(Switches, IsNumberText) {
    auto number = [](const char* text, bool hex) { return isNumberText(text, text + std::strlen(text), hex); };
    // An empty span passes. A 0x prefix passes with or without hex, and a bare x before hex digits
    // passes in hex mode.
    EXPECT_TRUE(number("", false));
    EXPECT_TRUE(number("0x", true));
    EXPECT_TRUE(number("0x", false));
    EXPECT_TRUE(number("x1F", true));
    EXPECT_TRUE(number("-12.5", false));
    // An h suffix is accepted only at the end. A G is not a hex digit, and two signs in a row
    // fail.
    EXPECT_TRUE(number("12h", false));
    EXPECT_FALSE(number("1h2", false));
    EXPECT_FALSE(number("0x1G", true));
    EXPECT_FALSE(number("+-1", false));
}

TEST(NameSteps, EquallyNearClassesResolveToNothing) {
    CompileContext context;
    SmartPtr one = model::makeObject("B", model::kKindClass, SmartPtr(), 0);
    SmartPtr two = model::makeObject("B", model::kKindClass, SmartPtr(), 0);
    // Two classes named B, in heaps 0 and 1, are equally near. The step gives no result and takes
    // the candidate list away.
    context.lookup().scopes().heaps[0]->findOrCreate("B", one);
    context.lookup().scopes().heaps[1]->findOrCreate("B", two);
    EXPECT_FALSE(context.resolveNameStep(SmartPtr(), "B"));
    EXPECT_TRUE(context.lookup().candidates().empty());  // the step takes the list out

    SmartPtr only = model::makeObject("C", model::kKindClass, SmartPtr(), 0);
    context.lookup().scopes().heaps[2]->findOrCreate("C", only);
    // C exists only in heap 2, so it resolves. The dotted form with an unknown first part still
    // ends at C.
    EXPECT_EQ(context.resolveDottedName("C"), only);
    EXPECT_EQ(context.resolveDottedName("missing.C"), only);
}

TEST(NameLookup, KeywordConstantsAndEveryScopeInOrder) {
    CompileContext context;
    SmartPtr yes = model::makeObject("true", model::kKindVariable, SmartPtr(), 0);
    // true is taken from the global objects and found as the single candidate.
    context.tables().globalObjects().findOrCreate("true", yes);
    context.lookupName("true", model::NodeHandle());
    ASSERT_EQ(context.lookup().candidates().size(), 1u);
    EXPECT_EQ(context.lookup().candidates()[0].object, yes);

    // A local and a global of one name are both candidates, the local
    // first; only the innermost local scope counts; an object reachable
    // twice is listed once.
    SmartPtr global = model::makeObject("count", model::kKindVariable, SmartPtr(), 0);
    SmartPtr outer = model::makeObject("count", model::kKindVariable, SmartPtr(), 0);
    SmartPtr inner = model::makeObject("count", model::kKindVariable, SmartPtr(), 0);
    context.lookup().scopes().heaps[0]->findOrCreate("count", global);
    // The global is entered in both the first heap and the name index. These are the two paths by
    // which it is reachable.
    context.lookup().nameIndex()["count"].pushBack(global);
    NameMap outerScope{{"count", outer}}, innerScope{{"count", inner}};
    // localScopes runs from outer to inner, so innerScope, the last entry, is the innermost.
    context.lookup().localScopes() = {&outerScope, &innerScope};
    context.lookupName("count", model::NodeHandle());
    ASSERT_EQ(context.lookup().candidates().size(), 2u);
    EXPECT_EQ(context.lookup().candidates()[0].object, inner);
    EXPECT_EQ(context.lookup().candidates()[1].object, global);
    context.lookup().localScopes().clear();
}

// A class that offered nothing for a local's name is asked again once its
// tables change.
TEST(NameLookup, TheClassAroundIsAskedAgainOnceItsTablesChange) {
    CompileContext context;
    SmartPtr box = model::makeClass("Box", context.builtins().classType);
    context.lookup().scopes().pushObjectScope(box);
    context.setCompileMode(kDeclareLocal);
    SmartPtr local = model::makeObject("size", model::kKindVariable, SmartPtr(), 0);
    // size is declared as a local while Box is the class around it. Box has no member of that name
    // yet.
    context.lookup().scopes().declareObject("size", local, false);
    const auto candidates = [&] {
        context.lookupName("size", model::NodeHandle());
        std::vector<SmartPtr> found;
        for (const model::IRResult& candidate : context.lookup().candidates()) found.push_back(candidate.object);
        return found;
    };
    EXPECT_EQ(candidates(), std::vector<SmartPtr>{local});
    // Asking a second time, with Box unchanged, still gives only the local.
    EXPECT_EQ(candidates(), std::vector<SmartPtr>{local});
    // A static member declared in kDeclareMember mode changes Box's tables. The next lookup asks
    // Box again and finds the field after the local.
    context.setCompileMode(kDeclareMember);
    SmartPtr field = model::makeObject("size", model::kKindVariable, SmartPtr(), 0);
    context.lookup().scopes().declareObject("size", field, true);
    EXPECT_EQ(candidates(), (std::vector<SmartPtr>{local, field}));
}

TEST(Resources, TranslationTable) {
    const char* text = "{\"1033\":\"hello\",\"2052\":\"你好\"}";
    JsonNode* document = parseJsonText(text);
    ASSERT_NE(document, nullptr);
    qestl::ByteVector table;
    // Two languages give a head that is compared byte for byte, followed by the two texts, each
    // ending in its own NUL.
    codegen::buildTranslationTable(table, document);
    const uint8_t head[] = {0x03, 0, 0, 0, 0x09, 0x04, 0, 0, 0, 0, 0, 0, 0x04, 0x08, 0, 0,
                            0x06, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D, 0, 0, 0};
    const char texts[] = "hello\0你好";
    ASSERT_EQ(table.size(), sizeof head + sizeof texts);
    EXPECT_EQ(std::memcmp(table.data(), head, sizeof head), 0);
    EXPECT_EQ(std::memcmp(table.data() + sizeof head, texts, sizeof texts), 0);

    // An empty language object: only the closing pair.
    JsonNode* empty = parseJsonText("{}");
    // Building into the same vector does not keep the earlier contents: only the closing entry is
    // left.
    codegen::buildTranslationTable(table, empty);
    const uint8_t closing[] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    ASSERT_EQ(table.size(), sizeof closing);
    EXPECT_EQ(std::memcmp(table.data(), closing, sizeof closing), 0);
    jsonRelease(document);
    jsonRelease(empty);
}

TEST(Resources, FamiliesKeepTheirOwnNames) {
    CompileContext context;
    codegen::ResourceTable& table = context.tables().resources();
    // A string item and a binary item get separate targets. The binary one has an empty name, so
    // it is named #1, because names are counted across every kind.
    const Operand text = table.getOrAdd(context, "#0", codegen::kResourceString, "#0", 2, model::NodeHandle());
    const Operand block = table.getOrAdd(context, "", codegen::kResourceBinary, "\1\2", 2, model::NodeHandle());
    EXPECT_EQ(text.kind, model::kObjectReference);
    EXPECT_EQ(text.value, 0);
    EXPECT_FALSE(text.target == block.target);
    EXPECT_EQ(table.item(1)->name(), "#1");  // counts the names of every family
    // Asking for #0 again returns the existing item and adds nothing.
    EXPECT_EQ(table.getOrAdd(context, "#0", codegen::kResourceString, "#0", 2, model::NodeHandle()).target,
              text.target);
    EXPECT_EQ(table.items().size(), 2u);
    // A file that cannot be read gives an empty operand and one counted error.
    const Operand missing =
        table.getOrAdd(context, "no/such/file.ico", codegen::kResourceFile, nullptr, 0, model::NodeHandle());
    EXPECT_EQ(missing.kind, 0u);
    EXPECT_EQ(context.errorCount(), 1u);

    JsonNode* mapping = parseJsonText("{\"#0\": {\"7\": \"x\"}}");
    // A mapping keyed by the string item's name turns that item into a translations item. The
    // binary item is left as it was.
    table.applyLanguageMapping(mapping);
    EXPECT_EQ(table.item(0)->kind(), codegen::kResourceTranslations);
    EXPECT_EQ(table.item(1)->kind(), codegen::kResourceBinary);
    jsonRelease(mapping);
}

}  // namespace

namespace {

// The warnings a step reports, collected by a capture.
template <typename Step>
std::string warningsOf(CompileContext& context, Step step) {
    // The capture is opened only around step and closed before returning, so it collects only that
    // step's warnings.
    DiagnosticCapture capture;
    capture.begin(context.diagnostics());
    step();
    capture.close(context.diagnostics());
    return std::string(capture.warningText.view());
}

TEST(Warnings, CheckThrowsListsUncoveredTypesInCreationOrder) {
    CompileContext context;
    CompileOptions options;
    // The -we flag in the options is what lets warning 330 be reported.
    options.warningFlags = kWarningFlagWe;
    context.setOptions(&options);
    SmartPtr second = model::makeObject("Second", model::kKindClass, SmartPtr(), 0);
    SmartPtr first = model::makeObject("First", model::kKindClass, SmartPtr(), 0);
    SmartPtr called = model::makeFunction("call", SmartPtr());
    auto* function = static_cast<model::FunctionObject*>(model::asObject(called));
    // First is added to the throws set first, yet it is listed after Second. The listing follows
    // the order the classes were made, not the order they were added.
    function->addThrows(first);
    function->addThrows(second);
    const std::string text = warningsOf(context, [&] { context.checkThrows(*function, model::NodeHandle()); });
    EXPECT_NE(text.find("[Warning:330]"), std::string::npos);
    EXPECT_NE(text.find("表达式可能抛出异常: \tSecond\tFirst."), std::string::npos) << text;

    SmartPtr quiet = model::makeFunction("quiet", SmartPtr());
    // A function with no throws reports nothing.
    EXPECT_EQ(warningsOf(context, [&] { context.checkThrows(*model::asObject(quiet), model::NodeHandle()); }), "");
    options.warningFlags = 0;  // 330 needs -we
    EXPECT_EQ(warningsOf(context, [&] { context.checkThrows(*function, model::NodeHandle()); }), "");
}

TEST(Warnings, UnusedObjectsAndParameters) {
    CompileContext context;
    model::Container frame(model::kStackFrame);
    // The declaration node's kind decides the wording: a List node is reported as an unused
    // parameter, and a VariableDeclaration as an unused object.
    auto add = [&](const char* name, uint32_t nodeKind, bool used) {
        SmartPtr object = model::makeObject(name, model::kKindVariable, SmartPtr(), 0);
        model::IRObject* o = model::asObject(object);
        o->declarationNode = makeAstNode(nodeKind, name);
        if (used) o->flagsA |= model::kFlagUsed;
        frame.findOrCreate(name, object);
    };
    add("param", NodeKind::List, false);
    add("local", NodeKind::VariableDeclaration, false);
    add("used", NodeKind::VariableDeclaration, true);
    // Used objects and names starting with $ are left out of the report.
    add("$hidden", NodeKind::VariableDeclaration, false);
    const std::string text = warningsOf(context, [&] { warnUnusedObjects(frame, context); });
    EXPECT_NE(text.find("[Warning:204]警告:\n\n未使用的参数:param"), std::string::npos) << text;
    EXPECT_NE(text.find("[Warning:200]警告:\n\n未使用的对象:local"), std::string::npos) << text;
    EXPECT_EQ(text.find("used"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
}

TEST(DebugInfo, AFunctionsRecordNamesItsFrameAndIsReplaced) {
    codegen::DebugInfoTable table;
    SmartPtr function = model::makeFunction("f", SmartPtr());
    model::IRObject* f = model::asObject(function);
    SmartPtr body = codegen::makeInstruction(model::kOpExit, 0);
    // The function object is made a jmp to its body. The record keeps that body as codeRecord.
    f->opcode = model::kOpJmp;
    f->operandCount = 1;
    f->operands[0].setObjectRef(body, 0);
    model::Container frame(model::kStackFrame);
    frame.findOrCreate("b", model::makeObject("b", model::kKindVariable, SmartPtr(), 0));
    frame.findOrCreate("a", model::makeObject("a", model::kKindVariable, SmartPtr(), 0));
    table.addFunction(function, frame);
    frame.findOrCreate("c", model::makeObject("c", model::kKindVariable, SmartPtr(), 0));
    // Adding the same function again replaces its record instead of adding one. The frame names
    // are read at that moment, in insertion order: b, a, c.
    table.addFunction(function, frame);
    ASSERT_EQ(table.size(), 1u);
    const codegen::FunctionDebugRecord* record = table.find(f);
    ASSERT_NE(record, nullptr);
    const auto names = table.frameNames(*record);
    EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()),
              (std::vector<std::string_view>{"b", "a", "c"}));
    EXPECT_EQ(record->codeRecord, body);
    // Once the table of slots is let go of, the records are searched, and
    // a record added later still replaces its function's.
    SmartPtr other = model::makeFunction("g", SmartPtr());
    SmartPtr never = model::makeFunction("h", SmartPtr());
    table.addFunction(other, frame);
    // After releaseIndex, find searches the records themselves. Functions added earlier are still
    // found, and one never added is not.
    table.releaseIndex();
    ASSERT_NE(table.find(f), nullptr);
    EXPECT_EQ(table.find(f)->function, function);
    ASSERT_NE(table.find(model::asObject(other)), nullptr);
    EXPECT_EQ(table.find(model::asObject(other))->function, other);
    EXPECT_EQ(table.find(model::asObject(never)), nullptr);
    // Replacing f's record with an empty frame leaves two records: f's, now without names, and
    // other's, unchanged.
    table.addFunction(function, model::Container(model::kStackFrame));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.frameNames(*table.find(f)).size(), 0u);
    EXPECT_EQ(table.find(model::asObject(other))->function, other);
    f->detach();
    table.clear();
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace

namespace {

TEST(Scopes, ClassMembersGoToTheInnermostClass) {
    CompileContext context;
    SmartPtr box = model::makeClass("Box", context.builtins().classType);
    context.lookup().scopes().pushObjectScope(box);
    // Pushing a class makes its scope mode the class scope.
    EXPECT_EQ(context.currentScopeMode(), static_cast<uint32_t>(ScopeRecord::kClassScope));
    context.setCompileMode(kDeclareMember);
    SmartPtr field = model::makeObject("size", model::kKindVariable, SmartPtr(), 0);
    SmartPtr shared = model::makeObject("count", model::kKindVariable, SmartPtr(), 0);
    // In member mode, a non-static object goes to the class's dynamic properties and a static one
    // to its static properties. The first heap also gains $unnamed_object_0.
    context.lookup().scopes().declareObject("size", field, false);
    context.lookup().scopes().declareObject("count", shared, true);
    auto* klass = model::asClass(model::asObject(box));
    EXPECT_NE(klass->dynamicProperties.indexesOf("size"), nullptr);
    EXPECT_NE(klass->staticProperties().indexesOf("count"), nullptr);
    EXPECT_NE(context.lookup().scopes().heaps[0]->indexesOf("$unnamed_object_0"), nullptr);
    SmartPtr inner = model::makeClass("Inner", context.builtins().classType);
    context.lookup().scopes().declareClass("Inner", inner);
    context.lookup().scopes().popObjectScope();
    // Popping the only object scope returns the mode to 0.
    EXPECT_EQ(context.currentScopeMode(), 0u);
    // Outside every object scope a class goes to the first heap.
    SmartPtr top = model::makeClass("Top", context.builtins().classType);
    context.lookup().scopes().declareClass("Top", top);
    EXPECT_NE(context.lookup().scopes().heaps[0]->indexesOf("Top"), nullptr);
    // declareGlobal returns the existing object when the name is already in heap 1. Two calls
    // leave one member.
    SmartPtr string = context.lookup().scopes().declareGlobal("String", context.builtins().classType);
    EXPECT_EQ(context.lookup().scopes().declareGlobal("String", context.builtins().classType), string);
    EXPECT_EQ(context.lookup().scopes().heaps[1]->members().size(), 1u);
}

TEST(Scopes, AClassInAFunctionCapturesTheFrameOnce) {
    CompileContext context;
    context.setCompileMode(kDeclareLocal);
    context.lookup().scopes().declareObject("local", model::makeObject("local", model::kKindVariable, SmartPtr(), 0),
                                            false);
    model::Container* frame = context.lookup().scopes().frame.get();
    SmartPtr lambda = model::makeClass("anonymous", context.builtins().classType);
    auto* klass = model::asClass(model::asObject(lambda));
    {
        ClosureCapture capture;
        // begin records the current frame as the class's capture container and marks it a closure,
        // then opens a new frame. end restores the frame, and a repeated end does nothing.
        capture.begin(context, lambda);
        EXPECT_EQ(klass->rareClass().captureContainer, frame);
        EXPECT_EQ(frame->kind(), static_cast<uint32_t>(model::kClosure));
        EXPECT_NE(context.lookup().scopes().frame.get(), frame);
        capture.end();
        capture.end();  // the second call changes nothing
        EXPECT_EQ(context.lookup().scopes().frame.get(), frame);
    }
    EXPECT_EQ(context.lookup().scopes().frame.get(), frame);
    // Once the capture has ended, the frame is a stack frame again, and capturesSlots reads 1.
    EXPECT_EQ(frame->kind(), static_cast<uint32_t>(model::kStackFrame));
    EXPECT_EQ(klass->capturesSlots, 1);

    CompileContext empty;
    SmartPtr plain = model::makeClass("plain", context.builtins().classType);
    ClosureCapture none;
    // With no frame at all, begin records no capture container, and end leaves no frame behind.
    none.begin(empty, plain);
    EXPECT_EQ(model::asClass(model::asObject(plain))->rareClass().captureContainer, nullptr);
    none.end();
    EXPECT_TRUE(empty.lookup().scopes().frames.empty());
}

TEST(Scopes, NewableValueTypes) {
    SmartPtr klass = model::makeClass("K", SmartPtr());
    model::IRObject* k = model::asObject(klass);
    // One class is reused, and its typeCode is reset on every pass.
    for (int code : {0, 9, 11, 0xFF}) {
        k->typeCode = static_cast<uint8_t>(code);
        EXPECT_TRUE(isNewable(*k)) << code;
    }
    for (int code : {1, 4, 8, 10}) {
        k->typeCode = static_cast<uint8_t>(code);
        EXPECT_FALSE(isNewable(*k)) << code;
    }
}

}  // namespace

namespace {

TEST(ImageAddresses, ResolutionPlacesTheCodeListsUnlessAClassRecordIsAmongThem) {
    CompileContext context;
    CodeList& main = context.emitter().list(kMainList);
    CodeList& members = context.emitter().list(kMemberCodeList);
    main.pushBack(codegen::makeChecketp(1, 2));                     // 28 bytes
    main.pushBack(codegen::makeRet(makeAstNode(NodeKind::Block)));  // 4, with a source position
    members.pushBack(codegen::makeJump(model::kOpJmp, 0));          // 16
    // Operands are resolved before addresses are assigned. Since ret sits at 220 after the 28-byte
    // check, the main list starts at 192. The member jmp follows at 224 and ends at 240.
    context.resolveOperands();
    context.assignAddresses();
    EXPECT_EQ(main[1].as<model::cbircode>()->address(), 220u);
    EXPECT_EQ(members[0].as<model::cbircode>()->address(), 224u);
    EXPECT_EQ(context.tables().sectionStarts()[codegen::kSecondEnd], 240u);
    // Only the ret carries a source position, so there is one lined record.
    EXPECT_EQ(context.tables().linedRecords(), 1u);

    // A class record's size follows its tables, which resolution may still
    // change: the lists are placed again after it.
    SmartPtr klass = model::makeClass("K", context.builtins().classType);
    // The class record goes after ret. The member list then starts at 224 plus the record's
    // encoded size, and the main list's end moves by the same amount.
    main.pushBack(klass);
    context.resolveOperands();
    context.assignAddresses();
    const uint64_t classEnd = 224 + klass.as<model::cbircode>()->encodedSize();
    EXPECT_EQ(members[0].as<model::cbircode>()->address(), classEnd);
    EXPECT_EQ(context.tables().sectionStarts()[codegen::kMainEnd], classEnd);
    EXPECT_EQ(context.tables().linedRecords(), 1u);
    context.reset();
}

TEST(PickSingleObject, ATieDropsTheBestAndALaterCandidateWins) {
    CompileContext context;
    model::IRValueList list;
    for (const char* name : {"a", "b", "c"}) {
        qestl::SmartPtr object = model::makeObject(name, model::kKindVariable, qestl::SmartPtr(), 0);
        list.pushBack(model::IRResult(object, model::makeImmediate(0, model::kImmInt)));
    }
    // All three candidates are reached alike. a and b tie, the tie drops the best so far, and c,
    // coming later, is picked.
    EXPECT_EQ(pickSingleObject(context, list, model::NodeHandle()), &list[2]);
    list.popBack();
    DiagnosticCapture capture;
    capture.begin(context.diagnostics());
    // With only a and b left, the tie leaves nothing, and an ambiguity error is reported.
    EXPECT_EQ(pickSingleObject(context, list, model::NodeHandle()), nullptr);
    EXPECT_NE(std::string(capture.errorText.view()).find("对象不明确"), std::string::npos);
    capture.close(context.diagnostics());
}

// Candidates "name:kind:reach" (kind v a variable, f a method), all reached
// alike but for the scope (reach).
model::IRValueList rankedCandidates(std::initializer_list<const char*> texts) {
    model::IRValueList list;
    for (std::string text : texts) {
        // The third character picks the kind, the first character is the name, and the text from
        // index 4 is the reach.
        const uint32_t kind = text[2] == 'f' ? model::kKindFunction : model::kKindVariable;
        qestl::SmartPtr object = model::makeObject(text.substr(0, 1), kind, qestl::SmartPtr(), 0);
        list.pushBack(model::IRResult(object, model::makeImmediate(0, model::kImmInt)));
        list.back().reach = static_cast<uint8_t>(std::stoi(text.substr(4)));
    }
    return list;
}

TEST(PickLowestRanked, EachTiePolicyAndTheOverloadsOfOneMethodAsOneCandidate) {
    using model::TiePolicy;
    const TiePolicy policies[] = {TiePolicy::LowestTieOnly, TiePolicy::FirstTieEnds, TiePolicy::TieForgetsBest};
    // index chosen, or -1 for none, under each policy in the order above
    const struct {
        std::initializer_list<const char*> candidates;
        int chosen[3];
    } rows[] = {
        {{"a:v:1", "b:v:1", "c:v:0"}, {2, -1, 2}},   // a later lower rank undercuts the tie
        {{"a:v:1", "b:v:1", "c:v:2"}, {-1, -1, 2}},  // after a forgotten tie the next one is taken
        {{"f:f:0", "f:f:0", "g:v:9"}, {0, 0, 0}},    // two overloads of f: one candidate, nearer
        {{"f:f:0", "h:f:0"}, {-1, -1, -1}},          // two methods of two names: a tie
        {{"w:f:0", "w:v:0"}, {1, 1, 1}},             // a field before a method of its name
    };
    // Each row is run under all three policies against the same list.
    for (const auto& row : rows) {
        model::IRValueList list = rankedCandidates(row.candidates);
        for (size_t p = 0; p < 3; ++p) {
            // The chosen pointer's offset from list.data() is the expected index, or -1 when
            // nothing is chosen.
            const model::IRResult* chosen = model::pickLowestRanked(list, policies[p], model::anyObject);
            EXPECT_EQ(chosen == nullptr ? -1 : static_cast<int>(chosen - list.data()), row.chosen[p])
                << *row.candidates.begin() << " policy " << p;
        }
    }
}

}  // namespace
