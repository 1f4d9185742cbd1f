// Which of the candidates of one name the code means. Every picker of a
// name, an operand, an assignment target, a callee or a type compares
// candidates by this rank, the lowest winning:
//
// 1. How directly the value is reached: its address code (a parameter or a
//    local in the frame, a field of `this`, a static, anything else, no
//    object at all), with the code of the value it was reached through
//    above it (IRResult::addressCode).
// 2. Between two reached alike, the one found in the nearer scope: the
//    function's own locals and its class's members, then what the class
//    captured and each enclosing scope outward, globals last.
// 3. Between two found alike, a value before a method or an operator: a
//    name that is not called denotes the field beside a method of its name,
//    through an object (o.f) as bare (where a field's storage already ranks
//    it first).
//
// Candidates equal in all three are a tie: a name that is truly ambiguous,
// unless they are overloads of one method, which are one candidate for
// what the name means (pickLowestRanked keeps the first).
//
// The lookup of a simple name does not even list what a nearer scope hides:
// it climbs outward only until a scope holds a variable or a method of the
// name (hidesOuterScopes). A class or a constructor of the name hides
// nothing, so a type further out is still found.
#pragma once

#include <compare>
#include <cstdint>
#include <iterator>

#include "model/ir_object.h"
#include "model/ir_result.h"
#include "model/model_context.h"

namespace model {

// Where a lookup found a candidate, nearest first (IRResult::reach).
enum Reach : uint8_t {
    // The function's locals and parameters, the members of its class, and
    // every value that no lookup of a simple name made.
    kReachHere = 0,
    // From 1 on: the scope that many steps out of the class whose code
    // names it, as `this[n]` counts them (an enclosing class, or the frame
    // a class was made in and the class around that frame).
    kReachOutermost = 254,
    // The heaps, the global templates, the native imports and the packages.
    kReachGlobal = 255,
};

constexpr uint8_t reachAt(uint32_t steps) {
    return steps < kReachOutermost ? static_cast<uint8_t>(steps) : uint8_t{kReachOutermost};
}

struct CandidateRank {
    uint64_t address = 0;
    uint8_t reach = kReachHere;
    uint8_t callable = 0;  // 1 for a method or an operator
    friend constexpr auto operator<=>(const CandidateRank&, const CandidateRank&) = default;
};

inline uint8_t callableRank(const IRResult& candidate) {
    const IRObject* object = candidate.objectPtr();
    if (object == nullptr) return 0;
    const uint32_t kind = object->kindOf();
    return kind == kKindFunction || kind == kKindOperator ? 1 : 0;
}

// `storing` ranks the candidate as the target of a store, where a local
// outranks a parameter (IRResult::addressCode's flag).
inline CandidateRank rankOf(const IRResult& candidate, bool storing = false) {
    return {candidate.addressCode(storing), candidate.reach, callableRank(candidate)};
}

// The same with the address already worked out (a callee's match rank, an
// assignment's pair of codes).
inline CandidateRank rankOf(uint64_t address, const IRResult& candidate) {
    return {address, candidate.reach, callableRank(candidate)};
}

// Two candidates of one rank that are overloads of one method (or global
// function): together they are the one thing the name denotes.
inline bool overloadsOfOneMethod(const IRResult& a, const IRResult& b) {
    const IRObject* first = a.objectPtr();
    const IRObject* second = b.objectPtr();
    return first != nullptr && second != nullptr && first->kindOf() == kKindFunction &&
           second->kindOf() == kKindFunction && first->getName().view() == second->getName().view();
}

// What a tie for the lowest rank so far makes of a pick. Each picker keeps
// the rule that the messages of its callers are written for.
enum class TiePolicy : uint8_t {
    // Only a tie at the lowest rank of all leaves no choice: a catch
    // clause's class, an explicit argument of a template method.
    LowestTieOnly,
    // The first tie ends the pick with no choice, though a later candidate
    // might rank lower: a type name (its base, its template arguments) and
    // each packed argument of a variadic call.
    FirstTieEnds,
    // A tie forgets the best and the scan goes on; the next candidate that
    // takes part is the best again, whatever its rank: the value of an
    // operand, a condition, a loop bound, a subscript ("对象不明确" lists
    // them all when nothing is left).
    TieForgetsBest,
};

// The candidate of lowest rank among those `takesPart` accepts (each has an
// object), null when none or a tie leaves none. Overloads of one method
// tie as one candidate: the first of them stays.
template <typename Candidates, typename TakesPart>
auto pickLowestRanked(Candidates& candidates, TiePolicy policy, TakesPart takesPart)
    -> decltype(&*std::begin(candidates)) {
    decltype(&*std::begin(candidates)) best = nullptr;
    // The best one's rank is worked out only when another candidate is held
    // against it: most names have one candidate.
    bool bestRanked = false;
    CandidateRank bestRank;
    bool tied = false;
    for (auto& candidate : candidates) {
        if (candidate.objectPtr() == nullptr || !takesPart(*candidate.objectPtr())) continue;
        if (best == nullptr) {
            best = &candidate;
            bestRanked = false;
            continue;
        }
        if (!bestRanked) {
            bestRank = rankOf(*best);
            bestRanked = true;
        }
        const CandidateRank rank = rankOf(candidate);
        if (rank < bestRank) {
            best = &candidate;
            bestRank = rank;
            tied = false;
        } else if (rank == bestRank && !overloadsOfOneMethod(*best, candidate)) {
            if (policy == TiePolicy::FirstTieEnds) return nullptr;
            if (policy == TiePolicy::TieForgetsBest) best = nullptr;
            tied = true;
        }
    }
    return tied && policy == TiePolicy::LowestTieOnly ? nullptr : best;
}

// Every candidate with an object takes part.
inline bool anyObject(const IRObject&) { return true; }

// Whether a candidate listed so far hides the scopes further out.
inline bool hidesOuterScopes(ModelContext& context) {
    for (size_t i = 0; i < context.candidateCount(); ++i) {
        const IRObject* found = context.candidateAt(i).objectPtr();
        if (found == nullptr) continue;
        const uint32_t kind = found->kindOf();
        if ((kind == kKindVariable || kind == kKindFunction || kind == kKindOperator) && !found->isConstructor())
            return true;
    }
    return false;
}

}  // namespace model
