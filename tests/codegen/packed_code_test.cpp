// A compiled body's code packed into image bytes writes, places and lists
// its lines exactly as its records did; what a record names or what is
// held elsewhere stays a record.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "codegen/compile_context.h"
#include "codegen/instructions.h"
#include "model/function_object.h"
#include "model/opcodes.h"
#include "model/packed_code.h"

namespace {

using model::cbircode;
using model::Operand;
using qestl::SmartPtr;

using Line = std::tuple<uint64_t, uint32_t, uint32_t, uint32_t>;

// A record at file 1, the line and column given (none for line 0).
SmartPtr at(SmartPtr record, uint32_t line, uint32_t column, const SmartPtr& owner) {
    auto* made = record.as<cbircode>();
    if (line != 0) made->sourceNode = model::SourcePlace::atPosition(1, line, column);
    made->owner = owner;
    return record;
}

// The list placed from 192, then written; its lines as the line table
// reads them.
std::vector<uint8_t> write(CompileContext& context, const qestl::SmartPtrVector& list, std::vector<Line>& lines) {
    qestl::ByteVector bytes;
    qestl::ByteWriter out(bytes);
    out.zeros(192);
    uint64_t address = 192;
    for (const SmartPtr& held : list) {
        cbircode& record = *held.as<cbircode>();
        EXPECT_TRUE(record.resolveOperands(context));
        address = record.assignAddress(context, address);
    }
    for (const SmartPtr& held : list) {
        cbircode& record = *held.as<cbircode>();
        record.encode(context, out, nullptr, out.position());
        if (const model::PackedCode* packed = model::asPackedCode(record)) {
            packed->forEachLine([&](uint64_t where, const model::SourcePlace& place) {
                lines.emplace_back(where, place.fileIndex(), place.line(), place.column());
            });
        } else if (record.sourceNode) {
            lines.emplace_back(record.address(), record.sourceNode.fileIndex(), record.sourceNode.line(),
                               record.sourceNode.column());
        }
    }
    EXPECT_EQ(address, bytes.size());
    return std::vector<uint8_t>(bytes.begin() + 192, bytes.end());
}

TEST(PackedCode, WritesAndListsWhatItsRecordsWould) {
    CompileContext context;
    SmartPtr owner = codegen::makeRet(model::NodeHandle()), other = codegen::makeRet(model::NodeHandle());
    SmartPtr named = codegen::makeRet(model::NodeHandle());
    named.as<cbircode>()->codeAddress = 100;
    const Operand five(5, model::kImmInt, model::kTypeInt);
    // A jump of the body to a record is the only thing naming it.
    auto jumpTo = [&](uint32_t opcode, const SmartPtr& target, uint32_t line) {
        Operand label;
        label.setObjectRef(target, 0);
        return at(codegen::makeInstructionWithOperand(opcode, label), line, 1, owner);
    };
    auto build = [&](qestl::SmartPtrVector& list, SmartPtr& heldElsewhere) {
        const SmartPtr named = at(codegen::makeMovEdxEax(nullptr, nullptr), 4, 9, owner);
        list.pushBack(jumpTo(model::kOpJmp, named, 2));
        list.pushBack(at(codegen::makeInstructionWithOperand(model::kOpPush, five), 3, 4, owner));
        list.pushBack(at(codegen::makeInstruction(model::kOpRet, 0), 3, 4, owner));
        list.pushBack(at(codegen::makeChecketp(1, 2), 0, 0, owner));
        list.pushBack(named);
        // An instruction of no owner and no position, listed nowhere, splits
        // no stretch.
        list.pushBack(at(codegen::makeInstructionWithOperand(model::kOpPop, five), 0, 0, SmartPtr()));
        list.pushBack(at(codegen::makeInstructionWithOperand(model::kOpPush, five), 4, 9, owner));
        Operand reference;
        reference.setObjectRef(named, 0);
        list.pushBack(at(codegen::makeInstructionWithOperand(model::kOpJmp, reference), 5, 1, owner));
        heldElsewhere = at(codegen::makeInstruction(model::kOpRet, 0), 6, 1, owner);
        list.pushBack(heldElsewhere);
        // A jump back to a record of its own stretch.
        Operand back;
        back.setObjectRef(heldElsewhere, 0);
        list.pushBack(at(codegen::makeInstructionWithOperand(model::kOpJne, back), 6, 5, owner));
        // Four more of another owner, two of the first and a jump back from
        // there, then one too few to pack and a record of another kind that
        // ends it.
        for (int i = 0; i < 7; ++i) {
            list.pushBack(at(codegen::makeInstructionWithOperand(model::kOpPush, five), 7 + i, 2,
                             i < 4 || i == 6 ? other : owner));
            if (i == 5) list.pushBack(jumpTo(model::kOpJb, named, 12));
        }
        list.pushBack(at(model::adoptLive(new model::FunctionObject()), 0, 0, other));
    };
    qestl::SmartPtrVector records, packed;
    SmartPtr held, heldToo;
    build(records, held);
    build(packed, heldToo);
    model::packCompiledCode(packed);
    // The first ten in one, the held one inside, the jumps and the record
    // they name packed; four of the other owner; two of the first and the
    // jump back; then the last two as they were.
    ASSERT_EQ(packed.size(), 5u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(model::asPackedCode(*packed[i].as<cbircode>()), nullptr) << i;
    EXPECT_EQ(heldToo->referenceCount(), 3u);  // here, inside and the jump's
    EXPECT_EQ(packed[1].as<cbircode>()->owner, other);
    EXPECT_EQ(model::asPackedCode(*packed[3].as<cbircode>()), nullptr);
    EXPECT_EQ(packed[4].as<cbircode>()->owner, other);

    std::vector<Line> expectedLines, packedLines;
    const std::vector<uint8_t> expected = write(context, records, expectedLines);
    EXPECT_EQ(write(context, packed, packedLines), expected);
    EXPECT_EQ(packedLines, expectedLines);
    ASSERT_EQ(expectedLines.size(), 16u);
    EXPECT_EQ(heldToo.as<cbircode>()->address(), held.as<cbircode>()->address());
    // The jmp at 192 is 16 bytes, and lands 16 + 4 + 28 bytes past its end,
    // on the record packed.
    EXPECT_EQ(std::vector<uint8_t>(expected.begin(), expected.begin() + 16),
              (std::vector<uint8_t>{model::kOpJmp, 0, 0, 0, model::kCodeOffset, 0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(expectedLines[2], Line(224, 1, 3, 4));
    // The jumps name the stretches inside which they lie.
    for (const qestl::SmartPtr& record : packed) record.as<cbircode>()->detach();
}

}  // namespace
