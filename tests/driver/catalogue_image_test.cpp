// The catalogue's image data built with korvo against the records a
// compilation registers, and the watch that decides, record by record,
// whether the built data still stands for the record.
#include <gtest/gtest.h>

#include <vector>

#include "builtins/builtin_registry.h"
#include "codegen/compile_context.h"
#include "codegen/resource_table.h"
#include "driver/builtin_catalogue.h"
#include "image/catalogue_image.h"
#include "model/function_object.h"
#include "options/compile_options.h"

namespace {

using model::cbircode;

class CatalogueImageData : public ::testing::Test {
protected:
    void SetUp() override {
        context.setOptions(&options);
        registerBuiltinClasses(context, builtinCatalogue(), true);
        context.resolveOperands();
        context.assignAddresses();
    }
    void TearDown() override {
        context.builtins().clear();
        builtins::builtinNames().clear();
    }

    const qestl::SmartPtrVector& records() { return context.emitter().list(kRecordList); }
    // The index of the first method whose first parameter is shared with a
    // later method, and that later method's.
    std::pair<size_t, size_t> twoMethodsSharingAParameter() {
        const size_t count = builtCatalogueImage().typeOperandEnds.size();
        for (size_t i = 0; i < count; ++i) {
            const auto* first = dynamic_cast<const model::FunctionObject*>(records()[i].as<cbircode>());
            if (first == nullptr || first->parameters.size() == 0) continue;
            for (size_t j = i + 1; j < count; ++j) {
                const auto* second = dynamic_cast<const model::FunctionObject*>(records()[j].as<cbircode>());
                if (second != nullptr && second->parameters.size() != 0 &&
                    second->parameters[0].get() == first->parameters[0].get())
                    return {i, j};
            }
        }
        return {0, 0};
    }

    CompileOptions options;
    CompileContext context;
};

// Every built operand is the one the writer would encode for the record now,
// and most of the catalogue's methods have one.
TEST_F(CatalogueImageData, MatchesTheRecordsAsEncodedAtStart) {
    const CatalogueImage image = builtCatalogueImage();
    std::vector<uint8_t> operands;
    std::vector<uint32_t> ends;
    computeCatalogueTypeOperands(context, operands, ends);
    EXPECT_EQ(ends, std::vector<uint32_t>(image.typeOperandEnds.begin(), image.typeOperandEnds.end()));
    EXPECT_EQ(operands, std::vector<uint8_t>(image.typeOperands.begin(), image.typeOperands.end()));
    ASSERT_GT(ends.size(), 900u);

    const CatalogueWatch watch(context, image);
    ASSERT_EQ(watch.size(), ends.size());
    size_t built = 0;
    for (size_t i = 0; i < watch.size(); ++i) {
        cbircode& record = *records()[i].as<cbircode>();
        const std::span<const uint8_t> operand = watch.typeOperand(i, record);
        if (operand.empty()) continue;
        ++built;
        qestl::ByteVector encoded;
        qestl::ByteWriter out(encoded);
        writeReflectedType(record, out, 0);
        ASSERT_EQ(std::vector<uint8_t>(operand.begin(), operand.end()),
                  std::vector<uint8_t>(encoded.data(), encoded.data() + encoded.size()))
            << "record " << i;
    }
    EXPECT_GT(built, 9 * watch.size() / 10);

    std::vector<uint8_t> links;
    std::vector<uint32_t> linkEnds;
    ASSERT_TRUE(computeCatalogueLinkRecords(context, links, linkEnds));
    EXPECT_EQ(links, std::vector<uint8_t>(image.linkRecords.begin(), image.linkRecords.end()));
    EXPECT_EQ(linkEnds, std::vector<uint32_t>(image.linkRecordEnds.begin(), image.linkRecordEnds.end()));
    // Each item is placed for its built length: where the resources' walk
    // placed it.
    const qestl::SmartPtrVector& items = context.tables().resources().items();
    ASSERT_EQ(linkEnds.size(), items.size());
    for (size_t i = 1; i < items.size(); ++i)
        ASSERT_EQ(items[i].as<cbircode>()->address() - items[0].as<cbircode>()->address(), linkEnds[i - 1]);
    EXPECT_EQ(watch.linkItems(), context.tables().resources().items().size());
    EXPECT_EQ(watch.linkRecords().data(), image.linkRecords.data());
    // Not the record watched at that place: encoded.
    EXPECT_TRUE(watch.typeOperand(1, *records()[0].as<cbircode>()).empty());

    // The records' own code, each offset to its link name included.
    CatalogueRecordCode run;
    computeCatalogueRecordCode(context, ends, run);
    ASSERT_EQ(run.ends.size(), ends.size());
    EXPECT_EQ(run.code, std::vector<uint8_t>(image.recordCode.begin(), image.recordCode.end()));
    EXPECT_EQ(run.ends, std::vector<uint32_t>(image.recordCodeEnds.begin(), image.recordCodeEnds.end()));
    EXPECT_EQ(run.entries, std::vector<uint8_t>(image.reflectionEntries.begin(), image.reflectionEntries.end()));
    EXPECT_EQ(run.resourceOffsets, std::vector<uint32_t>(image.resourceOffsets.begin(), image.resourceOffsets.end()));
    EXPECT_EQ(run.runStart, image.runStart);
    EXPECT_EQ(run.resourcesStart, image.resourcesStart);
    EXPECT_EQ(run.resourceOffsets.size(), ends.size());
    EXPECT_TRUE(watch.codeStands());
    // Nothing written: the whole lead is left to the copy.
    const codegen::BuiltLead lead = watch.builtLead();
    EXPECT_EQ(lead.records.count, ends.size());
    EXPECT_TRUE(lead.records.written.empty());
    EXPECT_EQ(lead.items.count, items.size());
    EXPECT_EQ(lead.constants, image.heapMembers);

    // The constants that lead the heap, and the pool their names leave.
    EXPECT_TRUE(watch.heapStands());
    // The debug record's entries of those constants, as built, moved to
    // where the constants lie now.
    DebugRecord record;
    size_t first = 0;
    const model::Container::MemberList& globals = context.heap(model::ModelContext::kGlobals).members();
    watch.leadDebugRecord(globals, record, first);
    EXPECT_EQ(first, image.heapMembers);
    EXPECT_EQ(record.leadingAddresses.size(), image.heapMembers);
    EXPECT_EQ(record.leadingMoved, globals[0].as<cbircode>()->address() - image.debugFirstAddress);
    CatalogueHeap heap;
    computeCatalogueHeap(context, heap);
    ASSERT_GT(heap.members, 300u);
    EXPECT_EQ(heap.members, image.heapMembers);
    EXPECT_EQ(heap.entries, std::vector<uint8_t>(image.heapEntries.begin(), image.heapEntries.end()));
    EXPECT_EQ(heap.poolOffsets, std::vector<uint32_t>(image.poolOffsets.begin(), image.poolOffsets.end()));
    EXPECT_EQ(heap.heapStart, image.heapStart);
    EXPECT_EQ(heap.poolBase, image.poolBase);
    EXPECT_EQ(heap.pool.bytes, std::vector<uint8_t>(image.pool.bytes.begin(), image.pool.bytes.end()));
    EXPECT_EQ(heap.pool.places, std::vector<uint32_t>(image.pool.places.begin(), image.pool.places.end()));
    EXPECT_EQ(heap.pool.tableSize, image.pool.tableSize);
    EXPECT_EQ(heap.pool.offsetMask, image.pool.offsetMask);
    EXPECT_EQ(heap.debugVariables, std::vector<uint8_t>(image.debugVariables.begin(), image.debugVariables.end()));
    EXPECT_EQ(heap.debugAddresses, std::vector<uint32_t>(image.debugAddresses.begin(), image.debugAddresses.end()));
    EXPECT_EQ(heap.debugFirstAddress, image.debugFirstAddress);
    ASSERT_EQ(heap.debugAddresses.size(), heap.members);
}

// A method written, or one whose parameter was written, is encoded again (a
// shared parameter for every method sharing it), and the link names all
// again once one was written (a translation, a literal's mark); placing a
// record is no write; the watch's end leaves no record or item marked.
TEST_F(CatalogueImageData, AWrittenRecordOrParameterIsEncodedAgain) {
    const auto [first, second] = twoMethodsSharingAParameter();
    ASSERT_LT(first, second);
    {
        const CatalogueWatch watch(context, builtCatalogueImage());
        ASSERT_GT(watch.size(), second);
        cbircode& method = *records()[first].as<cbircode>();
        cbircode& other = *records()[second].as<cbircode>();
        ASSERT_FALSE(watch.typeOperand(first, method).empty());
        ASSERT_FALSE(watch.typeOperand(second, other).empty());
        method.notePlaced();
        EXPECT_FALSE(watch.typeOperand(first, method).empty());
        EXPECT_TRUE(watch.writtenRecords().empty());
        static_cast<model::FunctionObject&>(method).parameters[0].as<cbircode>()->noteWrite();
        EXPECT_TRUE(watch.typeOperand(first, method).empty());
        EXPECT_TRUE(watch.typeOperand(second, other).empty());
        // Both are resolved, placed and encoded as always; the others not.
        const codegen::BuiltLead lead = watch.builtLead();
        EXPECT_EQ(lead.records.count, watch.size());
        EXPECT_FALSE(lead.records.builtAt(first));
        EXPECT_FALSE(lead.records.builtAt(second));
        EXPECT_TRUE(lead.records.builtAt(first + 1 == second ? second + 1 : first + 1));
        EXPECT_FALSE(lead.records.builtAt(watch.size()));
    }
    {
        const CatalogueWatch watch(context, builtCatalogueImage());
        cbircode& method = *records()[first].as<cbircode>();
        ASSERT_FALSE(watch.typeOperand(first, method).empty());
        method.noteWrite();
        EXPECT_TRUE(watch.typeOperand(first, method).empty());
        EXPECT_FALSE(watch.typeOperand(second, *records()[second].as<cbircode>()).empty());
        EXPECT_EQ(watch.writtenRecords(), std::vector<uint32_t>{static_cast<uint32_t>(first)});
        const qestl::SmartPtrVector& items = context.tables().resources().items();
        ASSERT_FALSE(watch.linkRecords().empty());
        items[items.size() / 2].as<cbircode>()->notePlaced();
        EXPECT_FALSE(watch.linkRecords().empty());
        EXPECT_TRUE(watch.codeStands());
        EXPECT_TRUE(watch.heapStands());
        context.heap(model::ModelContext::kGlobals).members()[7].as<cbircode>()->noteWrite();
        EXPECT_FALSE(watch.heapStands());
        items[items.size() / 2].as<cbircode>()->noteWrite();
        EXPECT_TRUE(watch.linkRecords().empty());
        EXPECT_FALSE(watch.codeStands());
        // No record or item is copied any more: all are resolved and placed.
        const codegen::BuiltLead lead = watch.builtLead();
        EXPECT_EQ(lead.records.count, 0u);
        EXPECT_EQ(lead.items.count, 0u);
        EXPECT_EQ(lead.constants, 0u);
    }
    for (const qestl::SmartPtr& item : context.tables().resources().items())
        ASSERT_EQ(item.as<cbircode>()->kept, model::kNotKept);
    for (const qestl::SmartPtr& constant : context.heap(model::ModelContext::kGlobals).members())
        ASSERT_EQ(constant.as<cbircode>()->kept, model::kNotKept);
    for (size_t i = 0; i < builtCatalogueImage().typeOperandEnds.size(); ++i) {
        const auto* record = records()[i].as<cbircode>();
        ASSERT_EQ(record->kept, model::kNotKept) << "record " << i;
        const auto* method = dynamic_cast<const model::FunctionObject*>(record);
        for (size_t j = 0; method != nullptr && j < method->parameters.size(); ++j) {
            ASSERT_EQ(method->parameters[j].as<cbircode>()->kept, model::kNotKept) << "record " << i;
        }
    }
}

// Records already kept (lent to the compilation) or a shared module's are
// not watched: every one is encoded.
TEST_F(CatalogueImageData, NothingIsWatchedForASharedModuleOrKeptRecords) {
    records()[0].as<cbircode>()->kept = model::kKeptLent;
    {
        const CatalogueWatch watch(context, builtCatalogueImage());
        EXPECT_EQ(watch.size(), 0u);
        EXPECT_TRUE(watch.linkRecords().empty());
        EXPECT_FALSE(watch.heapStands());
    }
    EXPECT_EQ(records()[0].as<cbircode>()->kept, model::kKeptLent);
    records()[0].as<cbircode>()->kept = model::kNotKept;
    options.sharedModule = 1;
    const CatalogueWatch watch(context, builtCatalogueImage());
    EXPECT_EQ(watch.size(), 0u);
    EXPECT_TRUE(watch.linkRecords().empty());
}

}  // namespace
