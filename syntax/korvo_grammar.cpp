// The korvo grammar as the compiler runs it: loaded from the table the build
// wrote from the rule tables, so no start translates the notation.
#include <cstdio>
#include <cstdlib>

#include "syntax/rules.h"

#include "korvo_grammar_table.inc"

namespace {

// On the heap rather than among the program's zeroed data: its 37 KB are
// written whole by the load, and there each of its pages was a fault of its
// own, where the heap's first pages are made at once (see main).
Grammar* loadGrammar() {
    auto* grammar = new Grammar;
    if (!grammar->load(kKorvoGrammarTable)) {
        std::fprintf(stderr, "korvo grammar table: %s\n", grammar->error().c_str());
        std::abort();
    }
    return grammar;
}

}  // namespace

const Grammar& korvoGrammar() {
    static const Grammar* grammar = loadGrammar();
    return *grammar;
}
