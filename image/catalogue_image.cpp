/*
 * Builds the byte forms of a compilation's catalogue ahead of the image: each method's reflected
 * type operand, the resource link records, one run of record code with its reflection entries, and
 * the global variables' heap and debug entries. Each compute function leaves its output empty when
 * a layout condition fails. CatalogueWatch marks the objects those bytes came from as lent while
 * it lives, and unmarks them when destroyed. Its queries hand the built bytes out only while none
 * of those objects shows kKeptWritten. A sanitized build compares each span handed out with a
 * fresh encoding and stops on any difference.
 */
#include "image/catalogue_image.h"

#include <cstring>
#include <utility>

#include "codegen/compile_context.h"
#include "codegen/image_parts.h"
#include "codegen/resource_table.h"
#include "foundation/sanitizer.h"
#include "model/class_holder.h"
#include "model/container.h"
#include "model/function_object.h"
#include "model/ir_object.h"
#include "model/opcodes.h"

namespace {

using model::cbircode;
using model::FunctionObject;

// Null for any record that is not a function, so callers use it both as a cast and as a filter.
const FunctionObject* asFunction(const cbircode& record) {
    return record.isFunction() ? static_cast<const FunctionObject*>(&record) : nullptr;
}

// A method whose operand names no address: the same at any base, and a
// result type with an id or void, which is never laid out (the method's own
// encoding writes 0 for an unplaced result class, which a compilation could
// place).
bool placeFree(FunctionObject& method, qestl::ByteVector& at0, qestl::ByteVector& at1) {
    // Array layers are stripped so that the element type decides: a result of `T[][]` is judged by
    // `T`.
    const model::IRObject* result = model::asObject(method.type);
    while (result != nullptr && result->isArray()) result = model::asObject(result->valueType());
    // A non-void result whose id is still 0 could be placed later in the compilation, which would
    // change the encoding.
    if (result != nullptr && result->id() == 0 && !model::isBuiltin(result, model::Builtin::Void)) return false;
    // The buffers are reused from one method to the next, so each call starts them empty.
    at0.clear();
    at1.clear();
    qestl::ByteWriter first(at0), second(at1);
    writeReflectedType(method, first, 0);
    writeReflectedType(method, second, 1);
    // Equal bytes at base 0 and base 1 show that nothing in the operand depends on an address; at0
    // then holds the bytes the caller keeps.
    return at0.size() == at1.size() && std::memcmp(at0.data(), at1.data(), at0.size()) == 0;
}

// The sanitized build checks the bytes built with korvo against the
// objects' own encoding: a write the watch missed is an internal fault in the
// tests rather than a wrong image.
template <typename Encode>
std::span<const uint8_t> checked(std::span<const uint8_t> built, [[maybe_unused]] Encode&& encode) {
#if defined(KORVO_ADDRESS_SANITIZER)
    // Without the sanitizer, `encode` is never called and the built span is returned as it is.
    qestl::ByteVector bytes;
    qestl::ByteWriter encoded(bytes);
    encode(encoded);
    if (bytes.size() != built.size() || std::memcmp(bytes.data(), built.data(), built.size()) != 0)
        model::internalFault("internal error: the catalogue's bytes built with korvo differ from their encoding");
#endif
    return built;
}

}  // namespace

// `ends` holds one cumulative end per record in the list. A record without a place-free operand
// adds no bytes: ends {10,10,25} give record 1 an empty span.
void computeCatalogueTypeOperands(CompileContext& context, std::vector<uint8_t>& operands,
                                  std::vector<uint32_t>& ends) {
    operands.clear();
    ends.clear();
    qestl::ByteVector at0, at1;
    for (const qestl::SmartPtr& held : context.emitter().list(kRecordList)) {
        // The cast is needed because placeFree encodes through a non-const method.
        auto* method = const_cast<FunctionObject*>(asFunction(*held.as<cbircode>()));
        if (method != nullptr && placeFree(*method, at0, at1)) operands.insert(operands.end(), at0.begin(), at0.end());
        ends.push_back(static_cast<uint32_t>(operands.size()));
    }
}

// A negative write from any item returns false at once, leaving `records` as it was and `ends`
// covering only the items before it.
bool computeCatalogueLinkRecords(CompileContext& context, std::vector<uint8_t>& records, std::vector<uint32_t>& ends) {
    qestl::ByteVector bytes;
    qestl::ByteWriter out(bytes);
    ends.clear();
    for (const qestl::SmartPtr& item : context.tables().resources().items()) {
        if (item.as<codegen::ResourceItem>()->write(out) < 0) return false;
        ends.push_back(static_cast<uint32_t>(bytes.size()));
    }
    records.assign(bytes.data(), bytes.data() + bytes.size());
    return true;
}

// `run` is reset first, so every early return below leaves it empty and no code run is used.
void computeCatalogueRecordCode(CompileContext& context, std::span<const uint32_t> typeOperandEnds,
                                CatalogueRecordCode& run) {
    run = CatalogueRecordCode();
    const qestl::SmartPtrVector& list = context.emitter().list(kRecordList);
    const size_t count = typeOperandEnds.size();
    // Every typeOperandEnds entry needs its record in the list.
    if (count == 0 || list.size() < count) return;
    // The run is copied whole with its reflection entries: every record
    // needs a built type operand.
    for (size_t i = 0; i < count; ++i)
        if (typeOperandEnds[i] == (i == 0 ? 0 : typeOperandEnds[i - 1])) return;
    CatalogueRecordCode made;
    // The run starts at the first record. Each following record must sit exactly where the bytes
    // so far end, since the code is copied as one block.
    made.runStart = list[0].as<cbircode>()->address();
    made.resourcesStart = context.tables().sectionStarts()[codegen::kThirdEnd];
    qestl::ByteVector bytes, entries;
    qestl::ByteWriter out(bytes), entryOut(entries);
    for (size_t i = 0; i < count; ++i) {
        cbircode& record = *list[i].as<cbircode>();
        const uint64_t at = made.runStart + bytes.size();
        // A gap or reordering between records ends the attempt.
        if (record.address() != at) return;
        writeReflectionEntry(record, entryOut, at);
        const size_t begin = bytes.size();
        for (uint64_t k = 0; k < record.operandCount; ++k) {
            const model::Operand& operand = record.operands[k];
            // Only operands that refer elsewhere are recorded, and each must be a resource with no
            // link; anything else stops the run.
            if (!operand.refersElsewhere()) continue;
            // Offset of the operand value: a 4-byte head, then 12 bytes per operand. For operand 2
            // of a record starting at 100, that gives 100+4+24+4 = 132.
            if (operand.link() != nullptr || operand.target.as<cbircode>()->opcode != model::kOpResource) return;
            // An operand's value follows its kind and type word.
            made.resourceOffsets.push_back(static_cast<uint32_t>(begin + 4 + 12 * k + 4));
        }
        record.encode(context, out, nullptr, at);
        // The offsets assume this fixed layout. A record with 3 operands must encode to exactly 40
        // bytes, or the run is dropped.
        if (bytes.size() - begin != 4 + 12 * uint64_t{record.operandCount}) return;
        made.ends.push_back(static_cast<uint32_t>(bytes.size()));
    }
    made.code.assign(bytes.data(), bytes.data() + bytes.size());
    made.entries.assign(entries.data(), entries.data() + entries.size());
    run = std::move(made);
}

void computeCatalogueHeap(CompileContext& context, CatalogueHeap& heap) {
    // The heap is reset first, so every early return leaves no heap to lead with.
    heap = CatalogueHeap();
    model::Container& globals = context.heap(model::ModelContext::kGlobals);
    const size_t count = globals.members().size();
    if (count == 0) return;
    for (const qestl::SmartPtr& member : globals.members()) {
        const cbircode& record = *member.as<cbircode>();
        // Class holders and non-variable or builtin-id globals make the entries depend on more
        // than names, so no heap is built.
        if (model::isClassHolder(record)) return;
        const auto& object = static_cast<const model::IRObject&>(record);
        if (object.kind != model::kKindVariable || (object.flagsB & model::kFlagByBuiltinId) != 0) return;
    }
    // Encoded at two places: only the offsets into the pool may differ,
    // each by as much as the pool moved farther from the entries.
    model::NameStringPool& pool = context.nameStringPool();
    // With these values, the pool moves 2 MiB farther while the heap moves 3072 bytes farther, so
    // moved = 2097152 - 3072 = 2094080.
    const uint64_t starts[2] = {1024, 4096};
    const uint64_t bases[2] = {uint64_t{1} << 20, uint64_t{3} << 20};
    qestl::ByteVector encoded[2];
    for (int k = 0; k < 2; ++k) {
        // The pool is refilled on each pass so that its offsets follow the new base.
        pool.clear();
        pool.setBase(bases[k]);
        qestl::ByteVector types;
        qestl::ByteWriter out(encoded[k]), typeStream(types);
        globals.encodeEntries(context, out, typeStream, starts[k], 0, count);
        // Entries that wrote type bytes need more than the heap, so they are not built ahead.
        if (types.size() != 0) return;
        // The pool contents come from the base-0 pass, which matches the entries kept.
        if (k == 0) heap.pool = pool.start();
    }
    pool.clear();
    // An entry: its tag, then the name's and the link name's offsets into
    // the pool, each with its length, then a body of 32 bytes.
    constexpr size_t kEntry = 64;
    constexpr size_t kOffsets[] = {4, 16};
    const uint64_t moved = (bases[1] - bases[0]) - (starts[1] - starts[0]);
    // Each global must take exactly one 64-byte entry.
    if (encoded[0].size() != kEntry * count || heap.pool.bytes.empty()) return;
    std::vector<uint8_t> entries(encoded[0].data(), encoded[0].data() + encoded[0].size());
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < count; ++i)
        for (const size_t offset : kOffsets) {
            uint8_t* const value = entries.data() + kEntry * i + offset;
            // The base-0 entries are shifted by `moved` at each pool offset. If they then equal
            // the base-1 entries, those fields are the only ones that depend on placement.
            qestl::storeU64LE(value, qestl::loadU64LE(value) + moved);
            offsets.push_back(static_cast<uint32_t>(kEntry * i + offset));
        }
    if (std::memcmp(entries.data(), encoded[1].data(), entries.size()) != 0) {
        heap = CatalogueHeap();
        return;
    }
    qestl::ByteVector variables;
    qestl::ByteWriter variableOut(variables);
    for (size_t i = 0; i < count; ++i) {
        // Records where each variable's debug bytes begin, so that leadDebugRecord can shift their
        // addresses later.
        heap.debugAddresses.push_back(static_cast<uint32_t>(variables.size()));
        encodeDebugVariable({globals.members()[i].as<cbircode>()->address(), model::memberName(globals.members()[i])},
                            variableOut);
    }
    heap.debugVariables.assign(variables.data(), variables.data() + variables.size());
    heap.debugFirstAddress = globals.members()[0].as<cbircode>()->address();
    heap.entries.assign(encoded[0].data(), encoded[0].data() + encoded[0].size());
    heap.poolOffsets = std::move(offsets);
    heap.members = count;
    heap.heapStart = starts[0];
    heap.poolBase = bases[0];
}

namespace {

// Marks the first `count` records of a list kept as lent, each while it is
// not kept already (the list's records are looked at once, not once to check
// and again to mark); when one is kept, those marked are unmarked. Whether
// all were marked.
template <typename Count>
bool markLent(const qestl::qevector<qestl::SmartPtr, Count>& list, size_t count) {
    // Example: with records 0 and 1 unkept and record 2 kept, 0 and 1 are marked, then unmarked by
    // the loop below, and the result is false.
    if (count == 0 || list.size() < count) return false;
    for (size_t i = 0; i < count; ++i) {
        cbircode& record = *list[i].template as<cbircode>();
        if (record.kept == model::kNotKept) {
            record.kept = model::kKeptLent;
            continue;
        }
        while (i > 0) list[--i].template as<cbircode>()->kept = model::kNotKept;
        return false;
    }
    return true;
}

}  // namespace

CatalogueWatch::CatalogueWatch(CompileContext& context, const CatalogueImage& image) : image_(image) {
    const qestl::SmartPtrVector& list = context.emitter().list(kRecordList);
    const size_t count = image.typeOperandEnds.size();
    // For a shared module, or when the records cannot all be marked, nothing is marked. list_
    // stays null and watched_ stays 0, and every query then reports nothing built.
    if (context.sharedModule() || !markLent(list, count)) return;
    list_ = &list;
    watched_ = count;
    const qestl::SmartPtrVector& items = context.tables().resources().items();
    // Items and globals are tried only after the records were marked, so items_ being set implies
    // watched_ > 0.
    if (markLent(items, image.linkItems)) items_ = &items;
    const model::Container& heap = context.heap(model::ModelContext::kGlobals);
    if (markLent(heap.members(), image.heapMembers)) {
        heap_ = &heap;
        constants_.assign(heap.members().begin(), heap.members().begin() + image.heapMembers);
    }
    // A parameter shared by several methods is kept once, because at its second meeting it is no
    // longer kNotKept.
    for (size_t i = 0; i < count; ++i)
        if (const FunctionObject* method = asFunction(*list[i].as<cbircode>()))
            for (const qestl::SmartPtr& parameter : method->parameters)
                if (parameter && parameter.as<cbircode>()->kept == model::kNotKept) {
                    parameter.as<cbircode>()->kept = model::kKeptLent;
                    parameters_.push_back(parameter);
                }
}

CatalogueWatch::~CatalogueWatch() {
    // Undoes exactly what the constructor marked: constants_ is empty, items_ is null, or watched_
    // is 0 wherever that marking did not happen.
    for (const qestl::SmartPtr& constant : constants_) constant.as<cbircode>()->kept = model::kNotKept;
    for (size_t i = 0; items_ != nullptr && i < image_.linkItems; ++i)
        (*items_)[i].as<cbircode>()->kept = model::kNotKept;
    for (size_t i = 0; i < watched_; ++i) (*list_)[i].as<cbircode>()->kept = model::kNotKept;
    for (const qestl::SmartPtr& parameter : parameters_) parameter.as<cbircode>()->kept = model::kNotKept;
}

std::span<const uint8_t> CatalogueWatch::typeOperand(size_t index, cbircode& record) const {
    // Empty when the index is past the watch, when the list now holds another record at it, or
    // when the record was written.
    if (index >= watched_ || (*list_)[index].get() != &record || record.kept == model::kKeptWritten) return {};
    if (const FunctionObject* method = asFunction(record))
        for (const qestl::SmartPtr& parameter : method->parameters)
            if (parameter && parameter.as<cbircode>()->kept == model::kKeptWritten) return {};
    // The span runs from the previous cumulative end to this one.
    const uint32_t begin = index == 0 ? 0 : image_.typeOperandEnds[index - 1];
    const std::span<const uint8_t> built = image_.typeOperands.subspan(begin, image_.typeOperandEnds[index] - begin);
    // An empty span means no place-free operand was built; there is nothing to check.
    if (built.empty()) return built;
    return checked(built, [&record](qestl::ByteWriter& out) { writeReflectedType(record, out, 0); });
}

bool CatalogueWatch::codeStands() const { return codeBuilt() && !linkRecords().empty(); }

bool CatalogueWatch::heapStands() const {
    // The watched constants must still head the globals, each the same object and unwritten.
    if (heap_ == nullptr || heap_->members().size() < constants_.size()) return false;
    for (size_t i = 0; i < constants_.size(); ++i)
        if (heap_->members()[i].get() != constants_[i].get() ||
            constants_[i].as<cbircode>()->kept == model::kKeptWritten)
            return false;
    return true;
}

bool CatalogueWatch::codeBuilt() const {
    // The reflection entries must be one head per record plus all type operand bytes. watched_ - 1
    // is in range because items_ is set only when watched_ > 0.
    return items_ != nullptr && !image_.recordCode.empty() && watched_ == image_.recordCodeEnds.size() &&
           image_.reflectionEntries.size() ==
               kReflectionEntryHeadBytes * watched_ + image_.typeOperandEnds[watched_ - 1];
}

std::vector<uint32_t> CatalogueWatch::writtenRecords() const {
    // Nearly always no parameter was written: they are looked at once, not
    // once for each method (many share them).
    bool parametersStand = true;
    // One pass over the shared parameters replaces a check per method.
    for (const qestl::SmartPtr& parameter : parameters_)
        parametersStand = parametersStand && parameter.as<cbircode>()->kept != model::kKeptWritten;
    std::vector<uint32_t> written;
    for (size_t i = 0; i < watched_; ++i) {
        cbircode& record = *(*list_)[i].as<cbircode>();
        // When some parameter was written, each record whose typeOperand comes back empty is
        // listed, including one whose built operand was empty from the start.
        if (record.kept == model::kKeptWritten || (!parametersStand && typeOperand(i, record).empty()))
            written.push_back(static_cast<uint32_t>(i));
    }
    return written;
}

codegen::BuiltLead CatalogueWatch::builtLead() const {
    codegen::BuiltLead lead;
    // Each record placed for its built length needs that length.
    if (!linkRecords().empty() && image_.linkRecordEnds.size() == image_.linkItems) {
        lead.items.count = image_.linkItems;
        lead.items.ends = image_.linkRecordEnds;
        if (codeBuilt()) {
            lead.records.count = watched_;
            lead.records.ends = image_.recordCodeEnds;
            lead.records.written = writtenRecords();
        }
    }
    // Constants are led only while heapStands holds.
    if (heapStands()) lead.constants = constants_.size();
    return lead;
}

void CatalogueWatch::leadDebugRecord(const model::Container::MemberList& globals, DebugRecord& record,
                                     size_t& first) const {
    first = 0;
    const size_t count = image_.debugAddresses.size();
    // `first` stays 0 unless every watched constant has a built debug entry and the heap still
    // stands.
    if (count == 0 || count != constants_.size() || globals.size() < count || !heapStands()) return;
    record.leadingVariables = image_.debugVariables;
    record.leadingAddresses = image_.debugAddresses;
    // The distance the first global moved since the entries were built. Built at 0x1000 and placed
    // at 0x1800, each address gains 0x800.
    record.leadingMoved = globals[0].as<cbircode>()->address() - image_.debugFirstAddress;
    first = count;
#if defined(KORVO_ADDRESS_SANITIZER)
    qestl::ByteVector encoded, built;
    built.appendRange(image_.debugVariables.data(), image_.debugVariables.size());
    qestl::ByteWriter out(encoded);
    for (size_t i = 0; i < count; ++i) {
        encodeDebugVariable({globals[i].as<cbircode>()->address(), model::memberName(globals[i])}, out);
        // The built copy gets the same shift, so it can be compared with the entries encoded at
        // the current addresses.
        uint8_t* const address = built.data() + image_.debugAddresses[i];
        qestl::storeU64LE(address, qestl::loadU64LE(address) + record.leadingMoved);
    }
    if (encoded.size() != built.size() || std::memcmp(encoded.data(), built.data(), built.size()) != 0)
        model::internalFault(
            "internal error: the catalogue's debug entries built with korvo differ from their encoding");
#endif
}

std::span<const uint8_t> CatalogueWatch::linkRecords() const {
    if (items_ == nullptr) return {};
    // Any written item drops the whole block, since the records are laid out back to back.
    for (size_t i = 0; i < image_.linkItems; ++i)
        if ((*items_)[i].as<cbircode>()->kept == model::kKeptWritten) return {};
    return checked(image_.linkRecords, [this](qestl::ByteWriter& out) {
        for (size_t i = 0; i < image_.linkItems; ++i) (*items_)[i].as<codegen::ResourceItem>()->write(out);
    });
}
