// A program that links the parsing engine but defines no node type (the
// grammar tool) never makes a node; the node type's own definitions replace
// these wherever there is one. Kept apart from the node store that calls
// them: a program with a node type never links this file, and the store is
// compiled by the counts of such a program in a profiled build, which has
// none for these.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "syntax/node_handle.h"

namespace {

[[noreturn]] void releasedWithoutNodeType() {
    std::fprintf(stderr, "a syntax node released without a node type\n");
    std::abort();
}

}  // namespace

__attribute__((weak)) refableAstBase* dropNextNodeReference(refableAstBase*, uint64_t&, bool&) {
    releasedWithoutNodeType();
}

__attribute__((weak)) void destroyNodeObject(refableAstBase*) { releasedWithoutNodeType(); }
