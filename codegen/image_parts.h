// The records of a program image in the order they are laid out, as the
// compile context holds them: the three code lists, the first heap (its
// record, then its members), the resources, the import table, the
// relocation table and the import module table. Addresses and operand
// resolution walk the same parts the image writer encodes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/smart_ptr.h"
#include "model/container.h"
#include "model/ircode.h"
#include "model/model_context.h"

namespace codegen {

// Section values, in the header's order: the ends of the three code lists,
// of the resources, of the import table and of the two tables (the last is
// also the symbol table's address).
enum ImageSection { kMainEnd, kSecondEnd, kThirdEnd, kResourcesEnd, kImportTableEnd, kRelocationsEnd, kModulesEnd };
constexpr int kImageSections = 7;

// A relocation entry takes 64 bytes: its record, then zeros.
constexpr uint64_t kRelocationHeadSize = 32;
constexpr uint64_t kRelocationEntrySize = 64;
constexpr uint64_t kModuleHeadSize = 16;
constexpr uint64_t kModuleEntrySize = 16;

class LentBytes;
class ResourceTable;

// What leads the image as built with korvo and goes into it copied, as the
// image's writer found it before resolution: nothing resolves those records
// (the copy does not read their operands; a writer that finds one written
// after all resolves it before encoding it), and each is placed where the
// built bytes put it. A thousand records, as many link names and four hundred
// constants took a third of a small program's resolution and placement.
// Records that lead a list as built with korvo, and where each ends counted
// from the first's place; of them, those written since (a method a program
// calls), in order: those are resolved, placed and encoded as always.
struct BuiltRun {
    size_t count = 0;
    std::span<const uint32_t> ends;
    std::vector<uint32_t> written;

    // Whether the record at `index` of the list goes out as built.
    bool builtAt(size_t index) const {
        return index < count && !std::binary_search(written.begin(), written.end(), index);
    }
};
// A list's records from `first` on, borrowed where they lie: a walk over
// them (with the walk's own look-ahead) need not pass the first ones, which
// it cost some thirty instructions each to pass.
template <typename Count>
class ListTail {
public:
    ListTail(const qestl::qevector<qestl::SmartPtr, Count>& list, size_t first) {
        if (first > list.size()) first = list.size();
        tail_.borrow(const_cast<qestl::SmartPtr*>(list.begin()) + first, list.size() - first);
    }
    const qestl::qevector<qestl::SmartPtr, Count>& operator*() const { return tail_; }

private:
    qestl::qevector<qestl::SmartPtr, Count> tail_;
};

struct BuiltLead {
    BuiltRun records;  // of the third list
    BuiltRun items;    // of the resources
    // The constants that lead the heap (only their resolution is spared).
    size_t constants = 0;
};

struct ImageParts {
    model::ModelContext* context = nullptr;
    // The lent records' bytes kept between compilations; null when the
    // built-ins are not lent.
    LentBytes* lentBytes = nullptr;
    const qestl::SmartPtrVector* codeLists[3] = {};
    model::cbircode* heapRecord = nullptr;
    model::Container* heap = nullptr;
    const qestl::SmartPtrVector* resources = nullptr;
    // Where class records find their names as they are placed.
    const ResourceTable* resourceTable = nullptr;
    model::cbircode* importTable = nullptr;
    // The two table heads (opcodes 164 with two operands, 165 with one);
    // operand 0 takes the entry count as a long immediate.
    model::cbircode* relocationHead = nullptr;
    const qestl::SmartPtrVector* relocations = nullptr;
    model::cbircode* moduleHead = nullptr;
    const qestl::SmartPtrVector* modules = nullptr;
    // Never null from imagePartsOf.
    const BuiltLead* built = nullptr;
};

// The first two code lists as the first round of resolution placed them:
// a record's place follows from the sizes of those before it, and a second
// walk over millions of records waited for each again. Not placed when a
// record's size could change after its resolution (a class record) or a
// further round was needed.
struct CodePlacement {
    bool placed = false;
    size_t lengths[2] = {};  // of the lists when placed
    uint64_t ends[2] = {};
    uint64_t lined = 0;  // records with a source position
};

// Gives every record its address from the first body address on (the first
// two code lists kept where `placement` put them, when it did) and fills the
// section values; the count of records of the first two lists that have a
// source position (the lines of the debug record).
uint64_t assignImageAddresses(const ImageParts& parts, const CodePlacement& placement,
                              uint64_t sections[kImageSections]);

// Resolves the operands of every record, round after round, until the code
// lists, the heap record and the heap's members are all resolved (the
// resources and tables are resolved each round but do not decide). Bounded:
// resolving always settles, so a round that does not is an internal fault.
void resolveImageOperands(const ImageParts& parts, CodePlacement& placement);

// The heap members start behind a padding that puts them at 24 modulo 32:
// 2 to 33 bytes, the first holding the length.
inline uint64_t heapPadding(uint64_t heapRecordEnd) { return 33 - ((heapRecordEnd + 9) % 32); }

}  // namespace codegen
