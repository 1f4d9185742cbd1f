// Token kinds of the scanner. They share one number space with the grammar
// rule ids (95 and up) because both are bit numbers of a record's match set.
#pragma once

#include <cstdint>

using TokenCode = uint32_t;

struct TokenKind {
    enum : TokenCode {
        EndOfText = 0,
        Whitespace = 14,
        To = 15,
        Import = 16, Cdecl, Stdcall, Fastcall, Pascal, Operator, For, While, Do, Try, Catch, If,
        Break, Continue, Default, Interface, Class, Enum, Package, Static, Const, Throws, Throw,
        Switch, Case, Else, Return, New, Include, Using, Require, Finally, Final,
        SynchronizedRead, SynchronizedWrite, Synchronized, Declare, Public, Private, Protected,
        Override = 56,
        HexInteger = 57,
        Float = 58,
        LongInteger = 59,
        Integer = 60,
        Identifier = 61,
        Colon = 62,
        Question = 63,
        Comment = 64,
        CompoundAssignment = 65,
        LogicalOr = 66,
        LogicalAnd = 67,
        BitOr = 68,
        Xor = 69,
        BitAnd = 70,
        Equality = 71,
        ShiftLeft = 72,
        GreaterEqual = 73,
        LessEqual = 74,
        Less = 75,
        Greater = 76,
        At = 77,
        IncDec = 78,
        Not = 79,
        Additive = 80,
        Multiplicative = 81,
        Assign = 82,
        Ellipsis = 83,
        Dot = 84,
        LeftParen = 85,
        RightParen = 86,
        LeftBrace = 87,
        RightBrace = 88,
        LeftBracket = 89,
        RightBracket = 90,
        Semicolon = 91,
        Comma = 92,
        String = 93,
        Char = 94,
        First = Whitespace,
        Last = Char,
    };
};

static_assert(TokenKind::Override == 56 && TokenKind::Declare == 52 && TokenKind::Finally == 47);

// One entry of a table that ties a fixed token text to its kind.
struct FixedToken {
    TokenCode kind;
    const char* text;
};

// "to" and the keywords, in the order the scanner tries them. Here rather
// than in a source file of their own: the scanner's indexes of them are
// built by the compiler, not at every start.
inline constexpr FixedToken kKeywordTable[] = {
    {15, "to"},
    {16, "import"},
    {17, "cdecl"},
    {18, "stdcall"},
    {19, "fastcall"},
    {20, "pascal"},
    {21, "operator"},
    {22, "for"},
    {23, "while"},
    {24, "do"},
    {25, "try"},
    {26, "catch"},
    {27, "if"},
    {28, "break"},
    {29, "continue"},
    {30, "default"},
    {31, "interface"},
    {32, "class"},
    {33, "enum"},
    {34, "package"},
    {35, "static"},
    {36, "const"},
    {37, "throws"},
    {38, "throw"},
    {39, "switch"},
    {40, "case"},
    {41, "else"},
    {42, "return"},
    {43, "new"},
    {44, "include"},
    {45, "using"},
    {46, "require"},
    {47, "finally"},
    {48, "final"},
    {49, "synchronized_read"},
    {50, "synchronized_write"},
    {51, "synchronized"},
    {52, "@Declare"},
    {53, "public"},
    {54, "private"},
    {55, "protected"},
    {56, "override"},
};
inline constexpr unsigned kKeywordCount = sizeof(kKeywordTable) / sizeof(kKeywordTable[0]);

// The punctuation tokens, in the order the scanner tries them (the compound
// assignments first).
inline constexpr FixedToken kPunctuationTable[] = {
    {65, ">>="}, {65, "<<="}, {65, "|="}, {65, "^="}, {65, "&="}, {65, "%="}, {65, "/="},  {65, "*="}, {65, "-="},
    {65, "+="},  {66, "||"},  {67, "&&"}, {68, "|"},  {69, "^"},  {70, "&"},  {71, "=="},  {71, "!="}, {72, "<<"},
    {73, ">="},  {74, "<="},  {75, "<"},  {76, ">"},  {77, "@"},  {78, "++"}, {78, "--"},  {79, "!"},  {79, "~"},
    {80, "+"},   {80, "-"},   {81, "*"},  {81, "/"},  {81, "%"},  {82, "="},  {83, "..."}, {84, "."},  {85, "("},
    {86, ")"},   {87, "{"},   {88, "}"},  {89, "["},  {90, "]"},  {91, ";"},  {92, ","},
};
inline constexpr unsigned kPunctuationCount = sizeof(kPunctuationTable) / sizeof(kPunctuationTable[0]);

// The name of a kind ("Identifier", "for", ...) for probes and diagnostics
// of the grammar tables; null for a code that is no token kind.
const char* tokenKindName(TokenCode kind);
