/*
 * Bind resets the cache for a grammar and rule set and works out each kept rule's reach.
 * numberStart and markedKind turn start match sets and marked record states into key numbers
 * through two open-addressed indexes that double as they fill. insert lays a walk's key into its
 * rule's trie, stepping through two edge tables or a parent's chain, and appends reductions and
 * marks to shared arrays. makeRuns groups a walk's reductions when it is first replayed.
 */
#include "syntax/walk_cache.h"

#include "foundation/open_slots.h"

#include "syntax/grammar.h"

void WalkCache::bind(const Grammar& grammar, const RuleSet& rules, const RuleSet& late) {
    // Same grammar generation and same rule sets mean the kept walks still hold. Any change
    // empties the cache and resets every per-rule counter below.
    if (grammar.generation() == generation_ && rules == rules_ && late == late_) return;
    clear();
    generation_ = grammar.generation();
    rules_ = rules;
    late_ = late;
    for (uint32_t id = 0; id < 256; ++id) {
        reach_[id] = RuleSet();
        written_[id] = 0;
        // A late rule starts at 0, so worthWriting refuses its first kUnwrittenFirst walks; any
        // other rule is weighed at once.
        unwritten_[id] = late.test(id) ? 0 : kUnwrittenFirst;
        for (LengthClass& counts : lengths_[id]) counts = LengthClass();
        probed_[id] = 0;
        for (size_t c = 0; c < kLengthClasses; ++c) replays_[id * kLengthClasses + c] = 0;
        if (!rules.test(id)) continue;
        // Rule ids only: token kinds are no attempts.
        RuleSet reach = grammar.leadingIds(id);
        static_assert(Grammar::kFirstRuleId > 64 && Grammar::kFirstRuleId <= 128, "token kinds end in the second word");
        // Drops token kinds from the leading ids: all of word 0, and in word 1 the bits below
        // kFirstRuleId; with kFirstRuleId at 95, this clears ids 64 to 94.
        reach.setWord(0, 0);
        reach.setWord(1, reach.word(1) & ~((uint64_t{1} << (Grammar::kFirstRuleId - 64)) - 1));
        reach.set(id);
        reach_[id] = reach;
    }
}

uint32_t WalkCache::newRoot(uint32_t rule) {
    uint32_t& root = roots_[rule & 0xFF];
    root = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
    return root;
}

namespace {

size_t startHome(const RuleSet& matches) {
    uint64_t hash = 0;
    for (int i = 0; i < 4; ++i) hash = (hash ^ matches.word(i)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(hash >> 40);
}

}  // namespace

uint32_t WalkCache::numberStart(const RuleSet& matches) {
    // Grown as sets come, as the marked states' index is: a small program
    // meets a few dozen, and the index for all of them at once cleared 32 KiB.
    if (startSets_.size() < kStartSetLimit && (startSets_.size() + 1) * 2 > startSlots_.size())
        qestl::placeSlotsAgain(
            startSlots_, startSlots_.empty() ? 64 : startSlots_.size() * 2, [](uint32_t entry) { return entry == 0; },
            [this](uint32_t entry) { return startHome(startSets_[entry - 1]); });
    // The slot of these matches, or the free one where they go.
    const size_t slot = qestl::firstFreePlace(
        startSlots_, startSlots_.size() - 1, startHome(matches),
        [&](uint32_t entry) { return entry == 0 || startSets_[entry - 1] == matches; });
    // Slots hold number + 1, so 0 means free: the first set kept is stored as 1 and maps to 256,
    // above every code under 256.
    if (startSlots_[slot] != 0) return 256 + startSlots_[slot] - 1;
    // Once the limit is reached, new sets get kNoStart; sets already numbered are still found.
    if (startSets_.size() >= kStartSetLimit) return kNoStart;
    startSets_.push_back(matches);
    startSlots_[slot] = static_cast<uint32_t>(startSets_.size());
    return static_cast<uint32_t>(256 + startSets_.size() - 1);
}

uint64_t WalkCache::MarkedState::hash() const {
    // Seeding with hinted tells apart states that differ only in holding a hint.
    uint64_t hash = hinted ? 1 : 0;
    for (const RuleSet* set : {&matches, &active, &visited})
        for (int i = 0; i < 4; ++i) hash = (hash ^ set->word(i)) * 0x9E3779B97F4A7C15ull;
    return hash;
}

uint32_t WalkCache::markedKind(const TokenRecord& record) {
    if (record.span != 1) return kNoStart;
    const MarkedState state{record.matches, record.active, record.visited, record.hint >= 0};
    // Grown as states come: most programs meet a few dozen.
    if (markedStates_.size() < kMarkedLimit && (markedStates_.size() + 1) * 2 > markedSlots_.size())
        qestl::placeSlotsAgain(
            markedSlots_, markedSlots_.empty() ? 64 : markedSlots_.size() * 2,
            [](uint32_t entry) { return entry == 0; },
            [this](uint32_t entry) { return static_cast<size_t>(markedStates_[entry - 1].hash() >> 40); });
    const size_t slot = qestl::firstFreePlace(
        markedSlots_, markedSlots_.size() - 1, static_cast<size_t>(state.hash() >> 40),
        [&](uint32_t entry) { return entry == 0 || markedStates_[entry - 1] == state; });
    // Numbers start at kFirstMarked, 4352, past every start-set number, and stay below 12544,
    // inside an edge key's 16 kind bits.
    if (markedSlots_[slot] != 0) return kFirstMarked + markedSlots_[slot] - 1;
    if (markedStates_.size() >= kMarkedLimit) return kNoStart;
    markedStates_.push_back(state);
    markedSlots_[slot] = static_cast<uint32_t>(markedStates_.size());
    return kFirstMarked + static_cast<uint32_t>(markedStates_.size() - 1);
}

bool WalkCache::insert(uint32_t rule, const std::vector<uint32_t>& kinds, int32_t covered, uint32_t changed,
                       const Reduction* reductions, size_t reductionCount, const Mark* marks, size_t markCount) {
    // All bounds are checked before the trie is touched, so a refused walk leaves no part of its
    // key behind.
    if (reductions_.size() + reductionCount > kReductionLimit || marks_.size() + markCount > kReductionLimit ||
        nodes_.size() + kinds.size() > kReductionLimit)
        return false;
    uint32_t node = root(rule);
    // The edge that led to the node, null when a chain step did (or none).
    EdgeTable* into = nullptr;
    uint64_t intoKey = 0;
    for (uint32_t kind : kinds) {
        uint32_t child = next(node, kind);
        EdgeTable* table = node & kRootNode ? &firstEdges_ : &edges_;
        const uint32_t parent = node & kNodeBits;
        const uint64_t key = edgeKey(parent, kind);
        if (child == kNoNode) {
            child = static_cast<uint32_t>(nodes_.size());
            nodes_.emplace_back();
            // A new child numbered right after a non-root parent that has no chain becomes that
            // parent's chain step instead of an edge. Example: a walk adding three kinds past 40,
            // the last node made, creates 41, 42 and 43, each the chain step of the one before,
            // with no edges.
            if (table == &edges_ && parent + 1 == child && nodes_[parent].chainKind == kNoChain) {
                nodes_[parent].chainKind = kind;
                // A parent reached by a chain step has no edge to mark: chainStep reads kChained
                // from chainKind itself.
                if (into != nullptr) into->mark(intoKey, kChained);
                table = nullptr;
            } else {
                table->add(key, child);
            }
        } else if ((node & kChained) && nodes_[parent].chainKind == kind) {
            table = nullptr;
        }
        into = table;
        intoKey = key;
        node = child;
    }
    node &= kNodeBits;
    // The first walk kept for a key stays; a later one for the same key is dropped.
    if (nodes_[node].walk >= 0) return true;  // a walk over these kinds is kept already
    // After a chain step, chainStep derives kWalkHere from the node's walk instead.
    if (into != nullptr) into->mark(intoKey, kWalkHere);
    // replayCounter is the rule times 6 plus the length class: rule 100 with 5 kinds falls in
    // class 2, giving 602. runCount stays kNoRuns until runs() first asks for it.
    Walk walk{covered,
              static_cast<uint16_t>(changed),
              static_cast<uint16_t>((rule & 0xFF) * kLengthClasses + lengthClass(kinds.size())),
              static_cast<uint32_t>(reductions_.size()),
              static_cast<uint32_t>(reductionCount),
              static_cast<uint32_t>(marks_.size()),
              static_cast<uint32_t>(markCount),
              0,
              kNoRuns};
    reductions_.insert(reductions_.end(), reductions, reductions + reductionCount);
    marks_.insert(marks_.end(), marks, marks + markCount);
    nodes_[node].walk = static_cast<int32_t>(walks_.size());
    walks_.push_back(walk);
    return true;
}

void WalkCache::makeRuns(Walk& walk, const RuleSet& untold) {
    const size_t firstRun = runs_.size();
    const Reduction* reductions = reductions_.data() + walk.firstReduction;
    for (uint32_t i = 0; i < walk.reductionCount; ++i) {
        const Reduction& reduction = reductions[i];
        const bool quiet = reduction.count == 1 && untold.test(reduction.rule);
        // Fetched afresh on each pass, because push_back may move runs_.
        Run* last = runs_.size() > firstRun ? &runs_.back() : nullptr;
        // Example: quiet reductions of A and then B at offset 3, followed by C over two records,
        // give one quiet run {A, B} of two reductions and one run of C alone.
        if (quiet && last && last->quiet && reduction.offset == last->offset) {
            ++last->reductionCount;
            last->rules.set(reduction.rule);
            continue;
        }
        Run run{reduction.offset, i, 1, quiet, RuleSet()};
        if (quiet) run.rules.set(reduction.rule);
        runs_.push_back(run);
    }
    walk.firstRun = static_cast<uint32_t>(firstRun);
    walk.runCount = static_cast<uint32_t>(runs_.size() - firstRun);
}

void WalkCache::EdgeTable::reset(size_t size) {
    slots.assign(size, 0);
    mask = size - 1;
    count = 0;
}

void WalkCache::EdgeTable::add(uint64_t key, uint32_t node) {
    // Above half full, the table doubles and each edge is reinserted under its key with its target
    // and marks intact, so probing always ends at a free slot.
    if ((count + 1) * 2 > slots.size()) {
        std::vector<uint64_t> edges(slots.size() * 2, 0);
        edges.swap(slots);
        mask = slots.size() - 1;
        for (uint64_t edge : edges) {
            if (edge == 0) continue;
            size_t slot = slotOf(edge >> kEdgeKeyShift);
            while (slots[slot] != 0) slot = (slot + 1) & mask;
            slots[slot] = edge;
        }
    }
    size_t slot = slotOf(key);
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = (key << kEdgeKeyShift) | node;
    ++count;
}

// The edge into a node a walk was just kept at, or whose chain begins,
// tells next() so.
void WalkCache::EdgeTable::mark(uint64_t key, uint32_t bits) {
    for (size_t slot = slotOf(key); slots[slot] != 0; slot = (slot + 1) & mask) {
        if (slots[slot] >> kEdgeKeyShift != key) continue;
        slots[slot] |= bits;
        return;
    }
}

void WalkCache::clear() {
    // Node 0 stays the none node, so nodes, and with them edge keys, start at 1 and are never 0.
    nodes_.assign(1, Node());
    edges_.reset(kEdgeSlots);
    firstEdges_.reset(kFirstEdgeSlots);
    for (uint32_t& root : roots_) root = kNoNode;
    walks_.clear();
    reductions_.clear();
    marks_.clear();
    runs_.clear();
    startSets_.clear();
    startSlots_.clear();
    lastStartKind_ = kNoStart;
    markedStates_.clear();
    markedSlots_.clear();
}
