// The side words of syntax nodes, kept beside the nodes by address rather
// than in them: most nodes have none (source/node.h, qeAbstractNode::side).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/look_ahead.h"
#include "foundation/memory.h"
#include "foundation/object_heap.h"
#include "foundation/open_slots.h"
#include "syntax/node_handle.h"

// The side words of the nodes that have one, by node address: for each
// 1 MiB region of the address space that holds such a node, a small open
// table of its words, keyed by the node's place in the region counted in
// node-block widths (two nodes are at least that far apart, so no two share
// a key). Looked up by address only, never walked in an order anything
// depends on.
// A region's words lie together: the passes over a program's classes, which
// read the words of the classes' nodes in about the order they were made,
// find them in a table of a few kilobytes. Kept in one open table by the
// node's address instead, each word lay in a line of its own somewhere in a
// table tens of megabytes long, and every pass waited for memory at each
// class: at a million classes the table's time grew some twenty times for
// ten times the classes (bench/hostile_shapes.py template_instances,
// inheritance_chain, inheritance_chain_reversed, one_method_classes,
// unknown_bases). Kept in an array of a place for each node width of the
// region, varied code (a word for one node in about ninety) wrote on every
// page of it: at 1M varied lines 42 MB of places for 117 thousand words.
class SideWordTable {
public:
    SideWordTable() = default;
    ~SideWordTable();
    SideWordTable(const SideWordTable&) = delete;
    SideWordTable& operator=(const SideWordTable&) = delete;

    uintptr_t find(const void* node) const {
        const Region* region = regionOf(reinterpret_cast<uintptr_t>(node));
        if (region == nullptr) return 0;
        const uint16_t key = keyOf(node);
        const uint16_t* keys = region->keys();
        for (size_t at = region->home(key);; at = (at + 1) & region->mask) {
            if (keys[at] == key) return region->words[at];
            if (keys[at] == 0) return 0;
        }
    }
    // The lines where the node's word would be, loaded ahead.
    void load(const void* near) const {
        if (const Region* region = regionOf(reinterpret_cast<uintptr_t>(near))) {
            const size_t at = region->home(keyOf(near));
            qestl::touch(&region->keys()[at]);
            qestl::touch(&region->words[at]);
        }
    }
    void put(const void* node, uintptr_t value) {
        Region* region = regionOf(reinterpret_cast<uintptr_t>(node));
        if (region == nullptr) region = addRegion(reinterpret_cast<uintptr_t>(node) >> kRegionShift);
        const uint16_t key = keyOf(node);
        size_t at = region->home(key);
        for (uint16_t* keys = region->keys(); keys[at] != 0; at = (at + 1) & region->mask) {
            if (keys[at] == key) {
                region->words[at] = value;
                return;
            }
        }
        if (2 * (region->count + 1) > size_t{region->mask} + 1) {
            resize(*region, 2 * (size_t{region->mask} + 1));
            at = region->home(key);
            while (region->keys()[at] != 0) at = (at + 1) & region->mask;
        }
        region->keys()[at] = key;
        region->words[at] = value;
        ++region->count;
        ++count_;
    }
    void erase(const void* node) { take(node); }
    // The node's word (0 when it has none), let go of.
    uintptr_t take(const void* node) {
        Region* region = regionOf(reinterpret_cast<uintptr_t>(node));
        if (region == nullptr) return 0;
        const uint16_t key = keyOf(node);
        uint16_t* keys = region->keys();
        size_t hole = region->home(key);
        for (; keys[hole] != key; hole = (hole + 1) & region->mask) {
            if (keys[hole] == 0) return 0;
        }
        const uintptr_t taken = region->words[hole];
        // The words after it that would no longer be found past the hole
        // move into it (no marks of erased words are left behind).
        for (size_t at = (hole + 1) & region->mask; keys[at] != 0; at = (at + 1) & region->mask) {
            if (((at - region->home(keys[at])) & region->mask) < ((at - hole) & region->mask)) continue;
            keys[hole] = keys[at];
            region->words[hole] = region->words[at];
            hole = at;
        }
        keys[hole] = 0;
        --region->count;
        --count_;
        return taken;
    }

    // The words held.
    size_t wordCount() const { return count_; }

    // Passes each word to `take`, which answers whether the node keeps it;
    // a word not kept is let go of (its node's hasSide_ stays set and finds
    // none). The regions' tables are made again with the words kept only,
    // the memory of the others given back.
    template <typename Take>
    void sift(Take&& take) {
        std::vector<Region> kept;
        count_ = 0;
        for (Region& region : regions_) {
            if (isFree(region)) continue;
            uint16_t* keys = region.keys();
            size_t left = 0;
            for (size_t at = 0; at <= region.mask; ++at) {
                if (keys[at] == 0) continue;
                if (take(region.words[at])) {
                    keys[left] = keys[at];
                    region.words[left++] = region.words[at];
                }
            }
            if (left == 0) {
                release(region);
                continue;
            }
            // The kept words, packed at the front, are placed again.
            Region fresh{region.number, nullptr, 0, 0};
            allocate(fresh, capacityFor(left));
            for (size_t i = 0; i < left; ++i) place(fresh, keys[i], region.words[i]);
            release(region);
            count_ += left;
            kept.push_back(fresh);
        }
        size_t size = kFirstRegions;
        while (size < 2 * (kept.size() + 1)) size *= 2;
        regions_.assign(size, Region{});
        used_ = 0;
        last_ = nullptr;
        for (const Region& region : kept) {
            regions_[qestl::firstFreePlace(regions_, regions_.size() - 1, homeOfRegion(region.number), isFree)] =
                region;
            ++used_;
        }
    }

private:
    static constexpr unsigned kRegionShift = 20;
    // A key for each node's width of the region, from 1 (0 marks a free
    // place of a region's table): two nodes are at least that far apart, so
    // that their offsets in it divided by the width differ.
    static constexpr size_t kPlaceBytes = kNodeBlockBytes;
    static_assert(((size_t{1} << kRegionShift) / kPlaceBytes) < UINT16_MAX, "a node's key is 16 bits");
    static constexpr size_t kFirstRegions = 64;
    static constexpr size_t kFirstWords = 64;
    struct Region {
        uintptr_t number = 0;  // the address shifted by kRegionShift
        // The table's words, then as many keys (one allocation).
        uintptr_t* words = nullptr;
        uint32_t mask = 0;   // the table's places, less one
        uint32_t count = 0;  // the places that hold a word
        uint16_t* keys() const { return reinterpret_cast<uint16_t*>(words + mask + 1); }
        size_t home(uint16_t key) const { return ((key * 0x9E3779B1u) >> 16) & mask; }
    };
    static bool isFree(const Region& region) { return region.words == nullptr; }
    static uint16_t keyOf(const void* node) {
        return static_cast<uint16_t>(
            (reinterpret_cast<uintptr_t>(node) & ((uintptr_t{1} << kRegionShift) - 1)) / kPlaceBytes + 1);
    }
    static size_t capacityFor(size_t words) {
        size_t capacity = kFirstWords;
        while (2 * words > capacity) capacity *= 2;
        return capacity;
    }
    // Free places for `capacity` words, a power of two. The tables come
    // from the object heap, beside the objects the words name.
    static size_t tableBytes(size_t capacity) { return capacity * (sizeof(uintptr_t) + sizeof(uint16_t)); }
    static void allocate(Region& region, size_t capacity) {
        region.words = static_cast<uintptr_t*>(qestl::allocateObjectMemory(tableBytes(capacity)));
        region.mask = static_cast<uint32_t>(capacity - 1);
        region.count = 0;
        std::memset(region.keys(), 0, capacity * sizeof(uint16_t));
    }
    static void release(const Region& region) {
        qestl::freeObjectMemory(region.words, tableBytes(size_t{region.mask} + 1));
    }
    // A key the table does not hold yet, with its word.
    static void place(Region& region, uint16_t key, uintptr_t value) {
        size_t at = region.home(key);
        while (region.keys()[at] != 0) at = (at + 1) & region.mask;
        region.keys()[at] = key;
        region.words[at] = value;
        ++region.count;
    }
    static void resize(Region& region, size_t capacity);
    size_t homeOfRegion(uintptr_t number) const {
        return static_cast<size_t>((number * 0x9E3779B97F4A7C15ull) >> 32) & (regions_.size() - 1);
    }
    // The region of an address, null when none holds a word yet. The last
    // found is asked first: a walk stays in a region for thousands of nodes.
    Region* regionOf(uintptr_t address) const {
        const uintptr_t number = address >> kRegionShift;
        if (last_ != nullptr && last_->number == number) return last_;
        const size_t mask = regions_.size() - 1;
        for (size_t at = homeOfRegion(number); !isFree(regions_[at]); at = (at + 1) & mask) {
            if (regions_[at].number == number) return last_ = const_cast<Region*>(&regions_[at]);
        }
        return nullptr;
    }
    Region* addRegion(uintptr_t number);

    std::vector<Region> regions_ = std::vector<Region>(kFirstRegions);
    size_t used_ = 0;
    mutable Region* last_ = nullptr;
    size_t count_ = 0;
};

namespace sidewords_detail {
extern SideWordTable* gNodeSideWords;
extern SideWordTable* gNodeChildLists;
[[gnu::noinline]] SideWordTable& makeNodeSideWords();
[[gnu::noinline]] SideWordTable& makeNodeChildLists();
}  // namespace sidewords_detail

// The table of the process's nodes, made at its first word and never
// destroyed: nodes released by static destructors still find it.
inline SideWordTable& nodeSideWords() {
    SideWordTable* words = sidewords_detail::gNodeSideWords;
    if (words == nullptr) [[unlikely]]
        return sidewords_detail::makeNodeSideWords();
    return *words;
}
// The same, null while no node has had a word.
inline SideWordTable* nodeSideWordsIfAny() { return sidewords_detail::gNodeSideWords; }

// The lists of children of the nodes that have one (qeAbstractNode::children),
// each word the address of the node's list; made and kept as the table of
// side words.
inline SideWordTable& nodeChildLists() {
    SideWordTable* lists = sidewords_detail::gNodeChildLists;
    if (lists == nullptr) [[unlikely]]
        return sidewords_detail::makeNodeChildLists();
    return *lists;
}
