// SPDX-License-Identifier: MIT
#include "CScanner.h"

#include "CSource.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <string>

using namespace glyph;

namespace {

// Gives the letter that tokensOf puts before each spelling. The switch has no default label, so a
// compiler that warns about unhandled enumerators can point here when CTokenKind grows. End leaves
// the switch and becomes 'E', which tokensOf does not print because its loop stops at that kind.
char kindLetter(CTokenKind kind)
{
    switch (kind) {
    case CTokenKind::Identifier:
        return 'I';
    case CTokenKind::Number:
        return 'N';
    case CTokenKind::String:
        return 'S';
    case CTokenKind::Character:
        return 'C';
    case CTokenKind::Punctuation:
        return 'P';
    case CTokenKind::Directive:
        return 'D';
    case CTokenKind::Comment:
        return '/';
    case CTokenKind::End:
        break;
    }
    return 'E';
}

// "I:name@1:1 P:=@1:6 ..." for every token up to the end.
std::string tokensOf(std::string_view text, SourceLanguage language = SourceLanguage::C,
                     bool comments = false)
{
    // Offset 0 and npos span the whole text; they are spelled out only to reach the language
    // parameter behind them.
    CScanner scanner(text, 0, std::string_view::npos, language);
    scanner.keepComments(comments);
    std::string out;
    // An InputError thrown by next() is not caught here, and RefusesWhatNeverClosesAtItsStart
    // depends on it getting out.
    for (CToken t = scanner.next(); t.kind != CTokenKind::End; t = scanner.next()) {
        if (!out.empty())
            out += ' ';
        out += kindLetter(t.kind);
        out += ':' + std::string(scanner.spelling(t)) + '@' + std::to_string(t.line) + ':'
                + std::to_string(t.column);
    }
    return out;
}

// The spellings the preprocessor keeps, joined by blanks.
std::string kept(std::string_view text)
{
    // Only spellings are joined, without kinds or places, so these cases check which tokens
    // survive the conditions and nothing else.
    CPreprocessor pre(text);
    std::string out;
    for (CToken t = pre.next(); t.kind != CTokenKind::End; t = pre.next())
        out += (out.empty() ? "" : " ") + std::string(pre.spelling(t));
    return out;
}

// Turns the outcome into one string, so that a case needs a single comparison. A text that is read
// to its end gives a fixed phrase that equals none of the expected messages, and the failure then
// shows that phrase.
std::string refusal(std::string_view text)
{
    try {
        // The result is dropped, but kept() still pulls tokens up to End. That matters for faults
        // that can be known only there, such as a block without #endif.
        kept(text);
    } catch (const InputError &error) {
        return error.what();
    }
    return "read without complaint";
}

} // namespace

// Checks kind, spelling and place together; lines and columns count from 1. In the first case
// "const" fills columns 1 to 5 and a blank is column 6, so uint8_t stands at 1:7.
TEST(CScanner, SplitsCSourceIntoPlacedTokens)
{
    struct Case
    {
        const char *name;
        std::string_view text;
        std::string tokens;
    };
    const Case cases[] = {
        { "declaration", "const uint8_t a[] = {0x3C,7u};",
          "I:const@1:1 I:uint8_t@1:7 I:a@1:15 P:[@1:16 P:]@1:17 P:=@1:19 P:{@1:21 N:0x3C@1:22 "
          "P:,@1:26 N:7u@1:27 P:}@1:29 P:;@1:30" },
        { "comments of both kinds are passed over", "a /* b\n c */ d // e\nf",
          "I:a@1:1 I:d@2:7 I:f@3:1" },
        { "a directive is one token with its continued lines", "#define A \\\n 1\nx",
          "D:#define A \\\n 1@1:1 I:x@3:1" },
        { "'#' after other tokens on its line is no directive", "a # b",
          "I:a@1:1 P:#@1:3 I:b@1:5" },
        { "a directive after blanks", "  # if 1\n", "D:# if 1@1:3" },
        { "a comment in a directive may run on to the next line", "#if 1 /* a\n b */\nx",
          "D:#if 1 /* a\n b */@1:1 I:x@3:1" },
        { "strings and characters keep quotes, escapes and prefixes",
          R"(s = "a\"b" L'x' u8"z" '\'';)",
          R"(I:s@1:1 P:=@1:3 S:"a\"b"@1:5 C:L'x'@1:12 S:u8"z"@1:17 C:'\''@1:23 P:;@1:27)" },
        { "a comment's quote is no literal", "/* it's */ a", "I:a@1:12" },
        { "a line splice is blank", "a\\\nb", "I:a@1:1 I:b@2:1" },
        { "columns count characters, not bytes", "\"é\" x", "S:\"é\"@1:1 I:x@1:5" },
        { "the Cyrillic header prefix is one identifier", "Simb_Сompress_H_8_5x7",
          "I:Simb_Сompress_H_8_5x7@1:1" },
        { "a byte order mark is skipped", "\xEF\xBB\xBF#define A 1", "D:#define A 1@1:2" },
        { "numbers run on over letters and dots", "0x1Fu 1.5 09",
          "N:0x1Fu@1:1 N:1.5@1:7 N:09@1:11" },
    };
    for (const Case &c : cases) {
        // All cases share one EXPECT_EQ, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokensOf(c.text), c.tokens);
    }
}

// In Python '#' opens a comment instead of a directive, and a single-quoted literal is a String:
// 'A' gives S here, where C source gives C.
TEST(CScanner, ReadsPythonWithItsOwnCommentsAndPrefixes)
{
    // The doubled backslash puts one backslash into the text, so b'\x3c' is seven characters long.
    // It starts at column 5 after four blanks, and ')' follows at 12. The "# width" comment leaves
    // no token, as comments are not kept in this call.
    EXPECT_EQ(tokensOf("X = 5  # width\nlogo = (\n    b'\\x3c')\n", SourceLanguage::Python),
              "I:X@1:1 P:=@1:3 N:5@1:5 I:logo@2:1 P:=@2:6 P:(@2:8 S:b'\\x3c'@3:5 P:)@3:12");
    // With comments kept, the comment becomes a token of its own that runs to the end of the line.
    EXPECT_EQ(tokensOf("'A': b'',  # U+0041", SourceLanguage::Python, true),
              "S:'A'@1:1 P::@1:4 S:b''@1:6 P:,@1:9 /:# U+0041@1:12");
}

// The place in each message is where the comment or literal opens, not where the text or line runs
// out.
TEST(CScanner, RefusesWhatNeverClosesAtItsStart)
{
    const std::pair<std::string_view, std::string> cases[] = {
        { "a /* b", "line 1, column 3: this comment is never closed with '*/'" },
        { "x\n  \"abc\n\"", "line 2, column 3: this string is never closed on its line" },
        { "'a", "line 1, column 1: this character literal is never closed on its line" },
    };
    for (const auto &[text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            tokensOf(text);
            // Reached only when tokensOf returned normally. ADD_FAILURE records the failure
            // without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "read without complaint";
        } catch (const InputError &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

// A group's tokens come through only when its condition holds and no earlier branch of the same
// block was taken. Names without a definition count as 0 in a condition.
TEST(CPreprocessor, KeepsTheGroupsWhoseConditionHolds)
{
    struct Case
    {
        const char *name;
        std::string_view text;
        std::string kept;
    };
    // The long sum adds 1 + 1 + 0 + 0 + 2 + 5 + 4 - 1 + 0 = 12, so one wrong operator changes the
    // total and drops the "a". In the precedence case 2 * 3 binds before the +, giving 7, and -8
    // >> 1 must keep its sign to give -4.
    const Case cases[] = {
        { "an unknown name is 0", "#if (EXTENDED)\na\n#endif\nb", "b" },
        { "a macro the text defines", "#define EXTENDED 1\n#if (EXTENDED)\na\n#endif\nb", "a b" },
        { "#else and #elif", "#define V 2\n#if V == 1\na\n#elif V == 2\nb\n#else\nc\n#endif", "b" },
        { "only the first branch that holds", "#if 1\na\n#elif 1\nb\n#else\nc\n#endif", "a" },
        { "#ifdef and #ifndef", "#define D\n#ifdef D\na\n#endif\n#ifndef D\nb\n#endif", "a" },
        { "defined with and without parentheses",
          "#define D\n#if defined(D) && !defined E\na\n#endif\n#if defined E\nb\n#endif", "a" },
        { "#undef", "#define D 1\n#undef D\n#if D\na\n#endif\nb", "b" },
        { "nested groups inside a skipped one are skipped",
          "#if 0\n#if 1\na\n#else\nb\n#endif\nc\n#else\nd\n#endif", "d" },
        { "defines in a skipped group count for nothing",
          "#if 0\n#define A 1\n#endif\n#if A\na\n#endif", "" },
        { "a macro that names another", "#define A B\n#define B (2 + 1)\n#if A == 3\na\n#endif",
          "a" },
        { "a macro naming itself is 0 there", "#define A A\n#if A\na\n#else\nb\n#endif", "b" },
        { "precedence", "#if 1 + 2 * 3 == 7 && (1 << 4) == 16 && -8 >> 1 == -4\na\n#endif", "a" },
        { "comparisons and bits",
          "#if (5 > 3) + (3 >= 3) + (2 < 1) + (2 <= 1) + (6 & 3) + (4 | 1) "
          "+ (5 ^ 1) + ~0 + (1 != 1) == 12\na\n#endif",
          "a" },
        { "?: and %", "#if (7 % 4 == 3 ? 0 : 1)\na\n#else\nb\n#endif", "b" },
        { "&& skips a division by zero", "#if 0 && 1 / 0\na\n#endif\nb", "b" },
        { "integer constants in every base",
          "#if 0x10 == 16 && 010 == 8 && 0b11 == 3 && 10u == 10L\n"
          "a\n#endif",
          "a" },
        { "a lone apostrophe in a skipped group", "#if 0\nit's\n#endif\nb", "b" },
        { "other directives are passed over", "#include <x.h>\n#pragma once\na", "a" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The function kept() and the member Case::kept share a name without a clash, because the
        // member is reached only through c.
        EXPECT_EQ(kept(c.text), c.kept);
    }
}

// A condition that cannot be evaluated is refused at its own directive, and a block that never
// closes at its opening #if, even when an #else came later.
TEST(CPreprocessor, RefusesBlocksItCannotDecideAtTheirLine)
{
    // The texts are std::string and not views, because some are joined at run time; a view of such
    // a temporary would dangle once the table is built. In the macro case nine names each expand
    // to four of the next, which makes 4^9 = 262144 terms, above the limit of 100000.
    const std::pair<std::string, std::string> cases[] = {
        { "a\n#if F(1)\n#endif",
          "line 2, column 1: the condition of this block cannot be evaluated: 'F(' calls a "
          "macro that the text does not define" },
        { "#if 1 (2)\n#endif",
          "line 1, column 1: the condition of this block cannot be evaluated: unexpected '(' "
          "after a whole expression" },
        { "#define F(x) x\n#if F(1)\n#endif",
          "line 2, column 1: the condition of this block cannot be evaluated: 'F' is a macro "
          "with arguments" },
        { "#if 1 +\n#endif",
          "line 1, column 1: the condition of this block cannot be evaluated: it ends where a "
          "value should follow" },
        { "#if (1\n#endif",
          "line 1, column 1: the condition of this block cannot be evaluated: expected ')', "
          "found the end of the condition" },
        { "#if 1 / 0\n#endif",
          "line 1, column 1: the condition of this block cannot be evaluated: it divides by "
          "zero" },
        { "#if \"a\"\n#endif",
          "line 1, column 1: the condition of this block cannot be evaluated: '\"a\"' is no part "
          "of a condition it reads" },
        { "#if\n#endif",
          "line 1, column 1: the condition of this block cannot be evaluated: it is "
          "empty" },
        { "#if " + std::string(300, '(') + "1" + std::string(300, ')') + "\n#endif",
          "line 1, column 1: the condition of this block cannot be evaluated: it nests deeper "
          "than 200 levels" },
        { "#if " +
                  [] {
                      // ?: groups to the right, so each "1 ? 1 : " puts the rest of the chain one
                      // level deeper. 300 of them pass the limit of 200 without a single
                      // parenthesis.
                      std::string chain;
                      for (int i = 0; i < 300; ++i)
                          chain += "1 ? 1 : ";
                      return chain;
                  }()
                  + "1\n#endif",
          "line 1, column 1: the condition of this block cannot be evaluated: it nests deeper "
          "than 200 levels" },
        { "#define A B B B B\n#define B C C C C\n#define C D D D D\n#define D E E E E\n"
          "#define E F F F F\n#define F G G G G\n#define G H H H H\n#define H I I I I\n"
          "#define I 1 1 1 1\n#if A\n#endif",
          "line 10, column 1: the condition of this block cannot be evaluated: its macros expand "
          "to more than 100000 terms" },
        { "x\n#if 1\na", "line 2, column 1: this block is never closed with #endif" },
        { "#if 0\n#else\na", "line 1, column 1: this block is never closed with #endif" },
        { "#endif", "line 1, column 1: #endif without #if before it" },
        { "#if 1\n#else\n#else\n#endif", "line 3, column 1: a second #else in one block" },
        { "#if 1\n#else\n#elif 1\n#endif", "line 3, column 1: #elif after the #else of its block" },
    };
    for (const auto &[text, message] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(refusal(text), message);
    }
}

// A define has a number when its value is one integer constant, in parentheses or not. "W * 2"
// keeps its text but gets no number, although W is known, and F gets none although its body is 1.
TEST(CPreprocessor, KeepsTheNumbersOfItsDefines)
{
    CPreprocessor pre("#define W 8\n#define H (16) // rows\n#define N W * 2\n#define F(x) 1\n");
    // Macros become known as the directives are read, so the text has to be read to End before
    // macro() is asked.
    while (pre.next().kind != CTokenKind::End) { }
    // ASSERT ends the test on null, before the next line dereferences the pointer.
    ASSERT_NE(pre.macro("W"), nullptr);
    EXPECT_EQ(pre.macro("W")->number, 8);
    EXPECT_EQ(pre.macro("H")->number, 16);
    EXPECT_EQ(pre.macro("H")->value, "(16)");
    EXPECT_EQ(pre.macro("N")->number, std::nullopt);
    EXPECT_EQ(pre.macro("N")->value, "W * 2");
    EXPECT_TRUE(pre.macro("F")->function);
    EXPECT_EQ(pre.macro("F")->number, std::nullopt);
}

// Line and column must be right whichever way the scanner jumps: the seeks go to 6, 0, 9 and 3,
// both back and forward.
TEST(CScanner, PlacesTokensRightAfterASeekBackOrFromAKnownPlace)
{
    const std::string_view text = "ab\ncd ef\ngh";
    CScanner scanner(text);
    // Reading to the end first makes the very first seek a step back.
    while (scanner.next().kind != CTokenKind::End) { }
    const std::pair<std::size_t, std::pair<std::size_t, std::size_t>> seeks[] = {
        { 6, { 2, 4 } },
        { 0, { 1, 1 } },
        { 9, { 3, 1 } },
        { 3, { 2, 1 } },
    };
    for (const auto &[offset, place] : seeks) {
        SCOPED_TRACE(offset);
        scanner.seek(offset);
        const CToken token = scanner.next();
        EXPECT_EQ(std::pair(token.line, token.column), place);
    }
    // A reader that starts at a row it found gives that row's place.
    CScanner row(text, 6, std::string_view::npos, TextPosition { 2, 4 });
    // The comma operator drops the first token, "ef", and keeps the second. Its place is counted
    // on from the given 2:4 over one line end, which makes 3:1.
    const CToken gh = (row.next(), row.next());
    EXPECT_EQ(std::pair(gh.line, gh.column), std::pair(std::size_t(3), std::size_t(1)));
}

// The source reader looks two tokens ahead for a sign before a number; the token it holds
// while it does must stay where it is (the sanitizer build saw it read after it was freed,
// from a glyph sheet's "---" given to the C reader).
TEST(CSource, ASignThatNoNumberFollowsIsRefusedNotReadAfterItIsGone)
{
    // In each text a sign is followed by something other than a number, or by the end, so
    // numberAhead() looks at a second token while it holds a reference to the first.
    for (const std::string_view text : { "--- 'A' U+0041\n.###.\n", "- x;", "+;", "-" }) {
        SCOPED_TRACE(text);
        // Both a normal return and an InputError pass, since the test is about memory access and
        // not about the result. "- x;", for one, is read as a declaration without an initialiser
        // and raises no error.
        try {
            (void)scanCSource(text, 1 << 20);
        } catch (const InputError &) {
        }
    }
}
