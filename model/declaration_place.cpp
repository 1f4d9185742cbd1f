#include "model/declaration_place.h"

#include <limits>

#include "foundation/object_heap.h"
#include "source/ast_nodes.h"

namespace model {

namespace {

// Copies the record into memory from qestl::allocateObjectMemory; freeKept returns it with the
// same size.
KeptDeclaration* takeRecord(const KeptDeclaration& value) {
    return new (qestl::allocateObjectMemory(sizeof(KeptDeclaration))) KeptDeclaration(value);
}

// The set low bit is what tells a record word apart from a node word.
uintptr_t keptWord(const KeptDeclaration* record) { return reinterpret_cast<uintptr_t>(record) | 1; }

}  // namespace

// The word is copied first so that isKept() and node_ read the source's state; a kept copy then
// gets a record of its own, so no two places share one.
DeclarationPlace::DeclarationPlace(const DeclarationPlace& other) : word_(other.word_) {
    if (isKept()) word_ = keptWord(takeRecord(*other.kept()));
    else retainNode(node_.get());
}

void DeclarationPlace::freeKept() {
    qestl::freeObjectMemory(const_cast<KeptDeclaration*>(kept()), sizeof(KeptDeclaration));
}

// Equal words mean the same node or the same record; two different records are compared by
// content, but two different nodes never compare equal.
bool DeclarationPlace::operator==(const DeclarationPlace& other) const {
    if (word_ == other.word_) return true;
    return isKept() && other.isKept() && *kept() == *other.kept();
}

NodeHandle DeclarationPlace::handle() const {
    if (!isKept()) return node_;
    const KeptDeclaration& place = *kept();
    NodeHandle standIn(emplaceAstNode(qeAbstractNode::NoSerial{}));
    standIn->kind = place.kind;
    standIn->flags = flags();
    standIn->setPlace(NodePlace{place.fileIndex, place.startLine, place.startColumn, place.startLine, place.startColumn,
                                place.textStart, place.textStart + place.textLength});
    return standIn;
}

void DeclarationPlace::keepPlaceOnly() {
    // A zero word holds nothing to keep.
    if (word_ == 0 || isKept()) return;
    const qeAbstractNode& node = *node_;
    // The record keeps the text length in 24 bits: at most 16777215.
    constexpr uint32_t kLongestText = (uint32_t{1} << 24) - 1;
    // A node whose text is empty or reversed, or is longer than 24 bits, whose file index passes
    // 255 or column passes 65535, or that has annotations, stays a node.
    if (node.textEnd() <= node.textStart() || node.textEnd() - node.textStart() > kLongestText ||
        node.fileIndex() > std::numeric_limits<uint8_t>::max() ||
        node.startColumn() > std::numeric_limits<uint16_t>::max() || node.annotations())
        return;
    const KeptDeclaration place{node.textStart(),
                                node.startLine(),
                                node.textEnd() - node.textStart(),
                                node.flags >> kHighFlagsShift,
                                static_cast<uint16_t>(node.startColumn()),
                                static_cast<uint8_t>(node.fileIndex()),
                                node.kind};
    // The record's word is stored before the old node is released.
    const uintptr_t held = std::exchange(word_, keptWord(takeRecord(place)));
    releaseNode(reinterpret_cast<refableAstBase*>(held));
}

}  // namespace model
