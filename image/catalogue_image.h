// What every image carries of the catalogue and no program changes, computed
// when korvo is built: the reflection entries' type operands of the built-in
// methods that lead the third list (a thousand, each with its parameters and
// thrown classes, encoded again at every start), the methods' own records,
// and the records of their link names that lead the resources. A tool built from the same registry
// and encoders writes them as C++ data (driver/tools/); the writer copies
// them from there while nothing wrote the objects they were made from during
// the compilation, and encodes those objects as always otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codegen/image_parts.h"
#include "foundation/byte_io.h"
#include "foundation/smart_ptr.h"
#include "image/debug_record.h"
#include "model/container.h"
#include "model/ircode.h"
#include "model/name_string_pool.h"

class CompileContext;
namespace model {
class Container;
}

// The operands, one after the other, and where each record's ends; a record
// whose operand is empty (not a method, or one that names an address) is
// encoded.
struct CatalogueImage {
    std::span<const uint8_t> typeOperands;
    std::span<const uint32_t> typeOperandEnds;
    // The records of the leading resource items, one after the other, where
    // each ends, and how many items they are.
    std::span<const uint8_t> linkRecords;
    std::span<const uint32_t> linkRecordEnds;
    size_t linkItems = 0;
    // The leading records themselves, encoded one after the other where the
    // tool placed them (the first at `runStart`, the resources from
    // `resourcesStart` on), where each ends, and the places of the offsets
    // they hold to a resource: in an image whose link names lead the
    // resources as here, each offset differs from the tool's by how much
    // farther the resources lie behind the run. Empty when a record names
    // anything else.
    std::span<const uint8_t> recordCode;
    std::span<const uint32_t> recordCodeEnds;
    // Their reflection entries, one after the other (each of 12 bytes and
    // its type operand), each naming the record where the tool placed it.
    std::span<const uint8_t> reflectionEntries;
    std::span<const uint32_t> resourceOffsets;
    uint64_t runStart = 0;
    uint64_t resourcesStart = 0;
    // The catalogue's constants that lead the image heap: their entries,
    // encoded where the tool placed them (the first at `heapStart`, the name
    // pool at `poolBase`), the places of their offsets into the pool, and the
    // pool as their names leave it, which lies first in every image. Empty
    // when an entry names anything else.
    std::span<const uint8_t> heapEntries;
    std::span<const uint32_t> poolOffsets;
    size_t heapMembers = 0;
    uint64_t heapStart = 0;
    uint64_t poolBase = 0;
    model::NameStringPool::StartView pool;
    // The same constants' entries in the debug record, one after the other,
    // the places of their addresses, and the first constant's address in
    // the tool's image (the others lie as far from it at every start).
    std::span<const uint8_t> debugVariables;
    std::span<const uint32_t> debugAddresses;
    uint64_t debugFirstAddress = 0;
};

// The heap's leading constants as the tool computes them.
struct CatalogueHeap {
    std::vector<uint8_t> entries;
    std::vector<uint32_t> poolOffsets;
    std::vector<uint8_t> debugVariables;
    std::vector<uint32_t> debugAddresses;
    uint64_t debugFirstAddress = 0;
    size_t members = 0;
    uint64_t heapStart = 0;
    uint64_t poolBase = 0;
    model::NameStringPool::Start pool;
};

// The leading records' code as the tool computes it.
struct CatalogueRecordCode {
    std::vector<uint8_t> code;
    std::vector<uint32_t> ends;
    std::vector<uint8_t> entries;
    std::vector<uint32_t> resourceOffsets;
    uint64_t runStart = 0;
    uint64_t resourcesStart = 0;
};

// The data the tool wrote, linked into the driver.
CatalogueImage builtCatalogueImage();

// A reflection entry's type operand, as the image writer encodes it for a
// record of the third list.
inline uint32_t writeReflectedType(model::cbircode& record, qestl::ByteWriter& out, uint64_t base) {
    return record.writeTypeOperand(out, base, 1, false);
}

// The records of the third list are found again through the reflection
// table: each adds an entry of its address and its type placeholder.
constexpr uint32_t kReflectionEntryTag = 0x5F00;
// Where an entry's address lies, behind its tag, and its bytes before its
// type placeholder: the tag and the address.
constexpr size_t kReflectionEntryAddressAt = 4;
constexpr size_t kReflectionEntryHeadBytes = kReflectionEntryAddressAt + 8;
inline void writeReflectionEntry(model::cbircode& record, qestl::ByteWriter& out, uint64_t at) {
    out.u32le(kReflectionEntryTag);
    out.u64le(at);
    writeReflectedType(record, out, 0);
}

// The type operands of the leading records of the context's third list, as
// the tool computes them: the records registered, their addresses assigned.
void computeCatalogueTypeOperands(CompileContext& context, std::vector<uint8_t>& operands, std::vector<uint32_t>& ends);
// The records of every resource item of the context, as the image writes
// them, and where each ends; false when one cannot be written.
bool computeCatalogueLinkRecords(CompileContext& context, std::vector<uint8_t>& records, std::vector<uint32_t>& ends);
// The leading records of the context's third list, one for each of the type
// operands' ends, encoded where they were placed; left empty when one of
// them has no type operand, names anything but a resource, or does not lie
// right behind the one before.
void computeCatalogueRecordCode(CompileContext& context, std::span<const uint32_t> typeOperandEnds,
                                CatalogueRecordCode& run);
// The entries of every member of the context's image heap, with the name
// pool they leave and their debug record's entries at the addresses they
// were given; left empty when one is not a constant whose entry only names
// the pool. Empties the pool.
void computeCatalogueHeap(CompileContext& context, CatalogueHeap& heap);

// A compilation's catalogue records watched for writes, from the built-ins'
// registration until the image is written: each record and its parameters are
// marked kept (cbircode::noteWrite), and unmarked when the watch ends, before
// the context is torn down. Nothing is watched when the records are lent
// (they are kept already) or were not registered as the tool registered them.
class CatalogueWatch {
public:
    CatalogueWatch(CompileContext& context, const CatalogueImage& image);
    ~CatalogueWatch();
    CatalogueWatch(const CatalogueWatch&) = delete;
    CatalogueWatch& operator=(const CatalogueWatch&) = delete;

    // How many leading records of the third list are watched.
    size_t size() const { return watched_; }
    // The built type operand of the `index`th record, or empty when it must
    // be encoded: the record is not the one watched there, or it or a
    // parameter of it was written.
    std::span<const uint8_t> typeOperand(size_t index, model::cbircode& record) const;
    // The records of the leading resource items when none of them was
    // written (the items they stand for), else empty.
    std::span<const uint8_t> linkRecords() const;
    size_t linkItems() const { return image_.linkItems; }
    // Whether the built code of a record stands for it while its type
    // operand does (typeOperand): every record watched, the link names
    // unwritten, and the code built.
    bool codeStands() const;
    // Whether the built heap entries stand for the constants that lead the
    // heap: each is still there and nothing wrote it.
    bool heapStands() const;
    // The watched records (their places in the list, in order) that were
    // written or whose parameter was: the others' type operands stand.
    std::vector<uint32_t> writtenRecords() const;
    // What stands as built now, for the image's resolution and placement to
    // leave alone.
    codegen::BuiltLead builtLead() const;
    const CatalogueImage& image() const { return image_; }
    // The debug entries of the constants that lead the heap, as built, when
    // those stand (heapStands), else none; the others from `first` on are
    // encoded.
    void leadDebugRecord(const model::Container::MemberList& globals, DebugRecord& record, size_t& first) const;

private:
    // Whether the records' code was built for every record watched.
    bool codeBuilt() const;

    CatalogueImage image_;
    // The third list, which only grows: its leading records are the ones
    // watched.
    const qestl::SmartPtrVector* list_ = nullptr;
    size_t watched_ = 0;
    const qestl::SmartPtrVector* items_ = nullptr;  // the resources, when watched
    // The parameters marked (many are shared between methods), held until
    // unmarked: a written method may let go of its own.
    std::vector<qestl::SmartPtr> parameters_;
    // The heap and its leading constants, when watched.
    const model::Container* heap_ = nullptr;
    std::vector<qestl::SmartPtr> constants_;
};
