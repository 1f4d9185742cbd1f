// The walk cache's trie: a walk is found at exactly the kinds it was kept
// under, whether its last node was made for it or lies on the way of a
// longer walk kept before, and the table's growth loses neither.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "syntax/walk_cache.h"

namespace {

// The walk kept under `kinds` of `rule`, or null, followed as the engine
// follows a key.
const WalkCache::Walk* walkUnder(WalkCache& cache, uint32_t rule, const std::vector<uint32_t>& kinds) {
    uint32_t node = cache.root(rule);
    for (uint32_t kind : kinds) {
        node = cache.next(node, kind);
        if (node == WalkCache::kNoNode) return nullptr;
    }
    return cache.walkAt(node);
}

bool keep(WalkCache& cache, uint32_t rule, const std::vector<uint32_t>& kinds, int32_t covered) {
    return cache.insert(rule, kinds, covered, 0, nullptr, 0, nullptr, 0);
}

TEST(WalkCacheTrie, WalksAreFoundAtTheirOwnKeysOnly) {
    WalkCache cache;
    const uint32_t rule = 150;
    ASSERT_TRUE(keep(cache, rule, {20, 30, 40}, 3));
    // A shorter walk ending on the longer one's way, then a walk of another
    // rule over the same kinds.
    ASSERT_TRUE(keep(cache, rule, {20, 30}, 2));
    ASSERT_TRUE(keep(cache, rule + 1, {20, 30, 40}, -1));

    ASSERT_NE(walkUnder(cache, rule, {20, 30, 40}), nullptr);
    EXPECT_EQ(walkUnder(cache, rule, {20, 30, 40})->covered, 3);
    ASSERT_NE(walkUnder(cache, rule, {20, 30}), nullptr);
    EXPECT_EQ(walkUnder(cache, rule, {20, 30})->covered, 2);
    EXPECT_EQ(walkUnder(cache, rule + 1, {20, 30, 40})->covered, -1);
    EXPECT_EQ(walkUnder(cache, rule, {20}), nullptr);
    EXPECT_EQ(walkUnder(cache, rule + 1, {20, 30}), nullptr);
    EXPECT_EQ(walkUnder(cache, rule, {20, 31}), nullptr);
    // Kept again under the same kinds, the first walk stays.
    ASSERT_TRUE(keep(cache, rule, {20, 30}, 7));
    EXPECT_EQ(walkUnder(cache, rule, {20, 30})->covered, 2);
}

TEST(WalkCacheTrie, KeysGrownFromEarlierKeysFindEveryWalk) {
    WalkCache cache;
    const uint32_t rule = 150;
    // A key that goes on from the end of the last key kept, from a node
    // reached through an edge of the table, and a branch off the middle of
    // a key, kept before and after the longer ones.
    ASSERT_TRUE(keep(cache, rule, {5, 6}, 1));
    ASSERT_TRUE(keep(cache, rule, {7}, 2));
    ASSERT_TRUE(keep(cache, rule, {5, 6, 8}, 3));
    ASSERT_TRUE(keep(cache, rule, {5, 6, 8, 9}, 4));
    ASSERT_TRUE(keep(cache, rule, {5, 6, 8, 9, 10}, 5));
    ASSERT_TRUE(keep(cache, rule, {5, 11}, 6));
    ASSERT_TRUE(keep(cache, rule, {5}, 7));
    ASSERT_TRUE(keep(cache, rule, {5, 6, 12, 9}, 8));
    const std::vector<std::vector<uint32_t>> keys = {{5, 6},           {7},     {5, 6, 8}, {5, 6, 8, 9},
                                                     {5, 6, 8, 9, 10}, {5, 11}, {5},       {5, 6, 12, 9}};
    for (size_t i = 0; i < keys.size(); ++i) {
        const WalkCache::Walk* walk = walkUnder(cache, rule, keys[i]);
        ASSERT_NE(walk, nullptr) << i;
        EXPECT_EQ(walk->covered, static_cast<int32_t>(i + 1)) << i;
    }
    EXPECT_EQ(walkUnder(cache, rule, {5, 6, 8, 10}), nullptr);
    EXPECT_EQ(walkUnder(cache, rule, {5, 6, 12}), nullptr);
    EXPECT_EQ(walkUnder(cache, rule, {6}), nullptr);
    EXPECT_EQ(walkUnder(cache, rule + 1, {5, 6}), nullptr);
}

TEST(WalkCacheTrie, GrowthKeepsEveryEdgeAndWalk) {
    WalkCache cache;
    const uint32_t rule = 153;
    // Thousands of edges, past several doublings of the table, with kinds
    // up to the largest a key may hold.
    for (uint32_t i = 0; i < 3000; ++i)
        ASSERT_TRUE(keep(cache, rule, {i % 97, 0xFFFF - i, i}, static_cast<int32_t>(i)));
    for (uint32_t i = 0; i < 3000; ++i) {
        const WalkCache::Walk* walk = walkUnder(cache, rule, {i % 97, 0xFFFF - i, i});
        ASSERT_NE(walk, nullptr) << i;
        EXPECT_EQ(walk->covered, static_cast<int32_t>(i));
        EXPECT_EQ(walkUnder(cache, rule, {i % 97, 0xFFFF - i}), nullptr) << i;
    }
    cache.clear();
    EXPECT_EQ(walkUnder(cache, rule, {1, 0xFFFF - 1, 1}), nullptr);
}

}  // namespace
