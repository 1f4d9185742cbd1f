/*
 * Makes the two process-wide side-word tables on first use, and holds the parts of SideWordTable
 * built here: its destructor, adding a region, and growing a region's table.
 */
#include "source/side_words.h"

namespace sidewords_detail {

SideWordTable* gNodeSideWords = nullptr;
SideWordTable* gNodeChildLists = nullptr;

SideWordTable& makeNodeSideWords() {
    gNodeSideWords = new SideWordTable();
    return *gNodeSideWords;
}

SideWordTable& makeNodeChildLists() {
    gNodeChildLists = new SideWordTable();
    return *gNodeChildLists;
}

}  // namespace sidewords_detail

SideWordTable::~SideWordTable() {
    for (const Region& region : regions_)
        if (!isFree(region)) release(region);
}

// The regions are placed again at twice the size before half are used: with 32 regions in 64
// places, adding the 33rd doubles the table to 128 first.
SideWordTable::Region* SideWordTable::addRegion(uintptr_t number) {
    if (2 * (used_ + 1) > regions_.size()) {
        qestl::placeSlotsAgain(regions_, 2 * regions_.size(), isFree,
                               [this](const Region& region) { return homeOfRegion(region.number); });
    }
    ++used_;
    const size_t at = qestl::firstFreePlace(regions_, regions_.size() - 1, homeOfRegion(number), isFree);
    Region made{number, nullptr, 0, 0};
    allocate(made, kFirstWords);
    regions_[at] = made;
    return last_ = &regions_[at];
}

// allocate resets the count, so place counts each old key again as it copies it in.
void SideWordTable::resize(Region& region, size_t capacity) {
    const Region old = region;
    allocate(region, capacity);
    const uint16_t* keys = old.keys();
    for (size_t at = 0; at <= old.mask; ++at)
        if (keys[at] != 0) place(region, keys[at], old.words[at]);
    release(old);
}
