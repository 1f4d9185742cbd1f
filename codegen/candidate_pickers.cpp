/*
 * Picks one result out of an overload candidate list. The two overload pickers pass the list to
 * model::pickLowestRanked with a kind filter and a tie policy, and return kPickedOne or
 * kNoSingleBest; they write out only when something is picked. The operator finder instead looks
 * for a candidate that the operand's class converts to. pickSingleObject sits on top of these and
 * turns an empty list or a failed pick into an undefined-identifier or ambiguity error with a null
 * result.
 */
#include "codegen/candidate_pickers.h"

#include <iterator>

#include "codegen/compile_context.h"
#include "codegen/suggestions.h"
#include "diagnostics/diagnostics.h"

#include "model/candidate_rank.h"
#include "model/ir_object.h"

namespace codegen {

// kAnyKind lets every candidate through; otherwise only objects whose kindOf equals kind are
// ranked.
uint32_t pickBestOverload(model::IRValueList& candidates, uint32_t kind, model::IRResult*& out) {
    // A member reached through a value answers with its member's kind.
    model::IRResult* best = model::pickLowestRanked(
        candidates, model::TiePolicy::FirstTieEnds,
        [kind](const model::IRObject& object) { return kind == kAnyKind || object.kindOf() == kind; });
    // out keeps its old value when nothing is picked, so callers must start it at nullptr.
    if (best == nullptr) return kNoSingleBest;
    out = best;
    return kPickedOne;
}

uint32_t pickBestOverloadForArgs(model::IRValueList& candidates, const uint32_t* kinds, size_t kindCount,
                                 model::IRResult*& out) {
    // A candidate counts when its kind matches any of the kindCount entries; with kindCount 0 none
    // does and the result is kNoSingleBest.
    model::IRResult* best = model::pickLowestRanked(candidates, model::TiePolicy::TieForgetsBest,
                                                    [&](const model::IRObject& object) {
                                                        for (size_t i = 0; i < kindCount; ++i)
                                                            if (kinds[i] == kAnyKind || object.kindOf() == kinds[i])
                                                                return true;
                                                        return false;
                                                    });
    if (best == nullptr) return kNoSingleBest;
    out = best;
    return kPickedOne;
}

uint32_t findMatchingOperatorMethod(model::ModelContext* context, model::IRValueList& candidates,
                                    const qestl::SmartPtr& operand, model::IRResult*& out) {
    model::IRObject* operandClass = model::asObject(operand);
    if (operandClass == nullptr) return kNoOperatorMatch;
    model::IRResult* found = nullptr;
    // Each convertible candidate overwrites found, so the last match in list order wins; entries
    // without an object are skipped.
    for (model::IRResult& candidate : candidates) {
        if (candidate.objectPtr() == nullptr) continue;
        if (model::convertible(context, operandClass, candidate.object, true)) found = &candidate;
    }
    if (found == nullptr) return kNoOperatorMatch;
    out = found;
    return kPickedOne;
}

}  // namespace codegen

model::IRResult* pickSingleObject(CompileContext& context, model::IRValueList& candidates,
                                  const model::NodeHandle& node) {
    // Values, methods and operators take part.
    static constexpr uint32_t kValueKinds[] = {model::kKindVariable, model::kKindFunction, model::kKindOperator};
    // The list holds three kinds, so kindCount is 3.
    return pickSingleObject(context, candidates, node, kValueKinds, std::size(kValueKinds));
}

model::IRResult* pickSingleObject(CompileContext& context, model::IRValueList& candidates,
                                  const model::NodeHandle& node, const uint32_t* kinds, size_t kindCount) {
    // The did-you-mean text is added only when the lookup recorded near misses; otherwise the
    // error carries an empty listing.
    if (candidates.empty()) {
        qestl::qestringA listing;
        if (!context.lookup().nearMisses().empty()) appendDidYouMean(context, listing, node);
        context.reportError(diag::UndefinedIdentifier, node, listing);
        return nullptr;
    }
    // A tie drops the best, and a later candidate may win again.
    model::IRResult* best = nullptr;
    // Its status is not read: best stays nullptr unless one candidate was picked.
    codegen::pickBestOverloadForArgs(candidates, kinds, kindCount, best);
    if (best != nullptr) return best;
    qestl::qestringA listing;
    dumpScopeSymbols(context, candidates, listing);
    context.reportError(diag::AmbiguousObject, node, listing);
    return nullptr;
}
