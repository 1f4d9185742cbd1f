// The RESOURCE records of the image and the string-list document.
#include <cstring>

#include "codegen/resource_table.h"
#include "codegen/lent_bytes.h"
#include "foundation/file_stream.h"
#include "model/opcodes.h"

namespace codegen {
namespace {

// The stack buffer readMeasuredFile reads a file through holds 512 bytes per read.
constexpr uint32_t kFilePiece = 512;

// The file's bytes, exactly `length` of them; -1 when it cannot be opened,
// -2 when it holds another number of bytes than measured.
int64_t readMeasuredFile(std::span<const uint8_t> path, int64_t length, qestl::ByteVector& bytes) {
    // The path bytes are widened before opening; a negative length (a file never measured) gives
    // -1, just as a failed open does.
    ReadOnlyFileStream file(qestl::widen(std::string(reinterpret_cast<const char*>(path.data()), path.size()).c_str()));
    if (length < 0 || !file.open()) return -1;
    // A file whose size no longer matches the measured length gives -2 before any byte is read.
    if (file.size() != static_cast<uint64_t>(length)) return -2;
    uint8_t piece[kFilePiece];
    for (;;) {
        const uint32_t n = file.read(piece, kFilePiece);
        if (n == 0) break;
        // Stops as soon as the bytes would pass the measured length: with 1000 measured and reads
        // of 512 and 512, the second makes 1024 > 1000 and gives -2.
        if (bytes.size() + n > static_cast<uint64_t>(length)) return -2;
        bytes.append(piece, n);
    }
    // A file that ends early, with fewer bytes than measured, also gives -2.
    return bytes.size() == static_cast<uint64_t>(length) ? static_cast<int64_t>(length) : -2;
}

}  // namespace

// A text run counts its own byte total; any other kind counts the head and its data, plus 1 for a
// string's trailing 0, so 5 bytes of string give kRecordHead + 6.
uint64_t ResourceItem::encodedSize() const {
    if (isTextRun()) return run_->bytes;
    if (kind() != kResourceFile) return kRecordHead + data().size() + (kind() == kResourceString ? 1 : 0);
    // A file's item holds its path.
    OwnData& path = *own();
    // fileMeasured keeps the file from being opened again however often the size is asked; a file
    // that cannot be opened is kept as length -1 and counts as a head alone.
    if (path.fileMeasured == 0) {
        path.fileMeasured = 1;
        ReadOnlyFileStream file(
            qestl::widen(std::string(reinterpret_cast<const char*>(path.bytes.data()), path.bytes.size()).c_str()));
        const uint64_t size = file.open() ? file.size() : ~uint64_t{0};
        path.fileLength = size == ~uint64_t{0} ? -1 : static_cast<int64_t>(size);
    }
    return kRecordHead + (path.fileLength < 0 ? 0 : static_cast<uint64_t>(path.fileLength));
}

int64_t ResourceItem::write(qestl::ByteWriter& out) {
    if (isTextRun()) return writeRun(out);
    qestl::ByteVector fileBytes;
    std::span<const uint8_t> bytes = data();
    if (kind() == kResourceFile) {
        // A file is measured on the first call, here if not placed before.
        encodedSize();
        const int64_t read = readMeasuredFile(bytes, own()->fileLength, fileBytes);
        if (read < 0) return read;
        // From here the bytes lie in fileBytes, which outlives the writeRecord call below.
        bytes = {fileBytes.data(), fileBytes.size()};
    }
    return writeRecord(out, kind(), bytes.data(), bytes.size());
}

int64_t ResourceItem::writeRecord(qestl::ByteWriter& out, uint32_t kind, const uint8_t* bytes, uint64_t length) {
    // The head in one piece: a thousand link names are written at every
    // start.
    uint8_t head[kRecordHead];
    // The head's fields start at offsets 0, 4, 8, 16 and 20: the opcode, two zero fields, the type
    // and kind word, and the length.
    qestl::storeU32LE(head, model::kOpResource);
    qestl::storeU32LE(head + 4, 0);
    qestl::storeU64LE(head + 8, 0);
    qestl::storeU32LE(head + 16, (model::kTypeLong << 24) | kind);
    qestl::storeU64LE(head + 20, length);
    out.bytes(head, sizeof head);
    out.bytes(bytes, length);
    if (kind == kResourceString) out.u8(0);
    return static_cast<int64_t>(kRecordHead + length + (kind == kResourceString ? 1 : 0));
}

// A negative result from write becomes 0 here, as the size returned is unsigned.
uint64_t ResourceItem::encode(model::ModelContext&, qestl::ByteWriter& out, void*, uint64_t) {
    const int64_t written = write(out);
    return written < 0 ? 0 : static_cast<uint64_t>(written);
}

// File items not yet measured are opened by this sum.
uint64_t ResourceTable::totalSize() const {
    uint64_t total = 0;
    for (const qestl::SmartPtr& held : items_) total += held.as<ResourceItem>()->encodedSize();
    return total;
}

int64_t ResourceTable::writeAll(qestl::ByteWriter& out, LentBytes* lent, size_t from) {
    int64_t total = 0;
    // With lent bytes and from 0, the lent bytes write the leading items, add to total and give
    // the index to go on from.
    const size_t first = lent != nullptr && from == 0 ? lent->writeLeadingItems(items_, out, total) : from;
    for (size_t i = first; i < items_.size(); ++i) {
        ResourceItem* item = items_[i].as<ResourceItem>();
        const int64_t written = item->write(out);
        // The first item that fails stops the write; its name and code are kept in failedName and
        // failedCode.
        if (written < 0) {
            failedName = qestl::qestringA(item->name());
            failedCode = written;
            return written;
        }
        total += written;
    }
    return total;
}

// Each text becomes a key whose entry maps "0" to the text itself; unless all is set, only run
// texts with kMarkedText and items with mark 1 go in.
void ResourceTable::exportStringTable(cbjson& document, bool all) const {
    document.reset(parseJsonText("{}"));
    auto add = [&document](const char* text) {
        JsonNode* entry = parseJsonText("{}");
        jsonAddItemToObject(entry, "0", jsonCreateString(text));
        jsonAddItemToObject(document.root(), text, entry);
    };
    for (const qestl::SmartPtr& held : items_) {
        const ResourceItem* item = held.as<ResourceItem>();
        if (item->isTextRun()) {
            const ResourceItem::TextRun& run = *item->run_;
            for (size_t i = 0; i < run.names.size(); ++i)
                if (all || (run.places[i] & ResourceItem::kMarkedText) != 0) add(run.names[i]);
            continue;
        }
        if (item->kind() != kResourceString || (!all && item->mark() != 1)) continue;
        add(item->nameText());
    }
}

}  // namespace codegen
