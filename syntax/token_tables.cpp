/*
 * Finds a printable name for a token code by searching the variable-kind names, then the keyword
 * table, then the punctuation table, so the first hit wins: 65 gives "CompoundAssignment", not
 * ">>=".
 */
#include "syntax/token_kind.h"

namespace {

struct KindName {
    TokenCode kind;
    const char* name;
};

// Kinds whose text varies, named as the grammar tables name them.
const KindName kVariableKinds[] = {
    {14, "Whitespace"},  {57, "HexInteger"}, {58, "Float"},   {59, "LongInteger"},
    {60, "Integer"},     {61, "Identifier"}, {64, "Comment"}, {65, "CompoundAssignment"},
    {71, "Equality"},    {78, "IncDec"},     {79, "Not"},     {80, "Additive"},
    {81, "Multiplicative"}, {93, "String"},  {94, "Char"},
};

}  // namespace

const char* tokenKindName(TokenCode kind) {
    for (const KindName& entry : kVariableKinds)
        if (entry.kind == kind) return entry.name;
    for (unsigned i = 0; i < kKeywordCount; ++i)
        if (kKeywordTable[i].kind == kind) return kKeywordTable[i].text;
    for (unsigned i = 0; i < kPunctuationCount; ++i)
        if (kPunctuationTable[i].kind == kind) return kPunctuationTable[i].text;
    // Colon and Question appear in none of the three tables, so they are named here; any other
    // code yields null.
    if (kind == TokenKind::Colon) return ":";
    if (kind == TokenKind::Question) return "?";
    return nullptr;
}
