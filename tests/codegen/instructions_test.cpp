// The image writer's small helpers, which no probe command reaches.
#include <gtest/gtest.h>

#include "codegen/instructions.h"
#include "model/opcodes.h"

namespace {

TEST(Instructions, CodeSizeSumsAHalfOpenRange) {
    qestl::SmartPtrVector list;
    list.pushBack(codegen::makeRet(model::NodeHandle()));                  // 4
    list.pushBack(codegen::makeJump(model::kOpJmp, 0));                    // 16
    list.pushBack(codegen::makeChecketp(1, 2));                            // 28
    list.pushBack(codegen::makeMovEdxEax(nullptr, nullptr));               // 28
    // All four sizes together: 4 + 16 + 28 + 28 = 76.
    EXPECT_EQ(codegen::codeSize(list, 0, 4), 76u);
    // Only indices 1 and 2 count, since the end index is excluded: 16 + 28 = 44.
    EXPECT_EQ(codegen::codeSize(list, 1, 3), 44u);
    // A start past the end yields 0, as does the empty range on the next line.
    EXPECT_EQ(codegen::codeSize(list, 3, 1), 0u);
    EXPECT_EQ(codegen::codeSize(list, 2, 2), 0u);
}

TEST(Instructions, SettingOperandsNormalisesOrSetsTheCount) {
    model::cbircode record(model::kOpAutoswitch, 0);
    // Storing one operand sets its kind and value but leaves the operand count at 0.
    codegen::setInstructionOperand(record, 0, model::Operand(7, model::kImmInt, model::kTypeInt));
    EXPECT_EQ(record.operands[0].encodedKind, model::kImmInt);
    EXPECT_EQ(record.operands[0].encodedValue(), 7);
    EXPECT_EQ(record.operandCount, 0u);
    const model::Operand one(1, model::kImmInt, model::kTypeInt);
    codegen::setFiveOperands(record, one, one, one, one, one);
    EXPECT_EQ(record.operandCount, 5u);
    // A pair stored from index 8 raises the count to 8 + 2 = 10.
    codegen::setOperandPair(record, 8, one, one);
    EXPECT_EQ(record.operandCount, 10u);
}

TEST(Instructions, AReferenceToARecordNeverPlacedIsRefused) {
    qestl::SmartPtr target = codegen::makeRet(model::NodeHandle());
    model::cbircode jump(model::kOpJmp, 1);
    model::Operand reference;
    reference.setObjectRef(target, 0);
    // Each check fixes up its own copy, so the second starts from the unfixed reference.
    model::Operand unplaced = reference;
    EXPECT_FALSE(codegen::fixupOperand(unplaced, jump.opcode, 100));
    target.as<model::cbircode>()->codeAddress = 64;
    model::Operand placed = reference;
    // Once placed, the value becomes the target's address less the given end: 64 - 100 = -36.
    EXPECT_TRUE(codegen::fixupOperand(placed, jump.opcode, 100));
    EXPECT_EQ(placed.value, -36);
}

}  // namespace
