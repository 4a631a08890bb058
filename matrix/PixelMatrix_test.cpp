// SPDX-License-Identifier: MIT
#include "PixelMatrix.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace {

struct ConversionCase
{
    const char *text;
    std::int32_t value;
};

// The limit is on the value, not the length: the long zero-padded entries pass, in decimal and in
// hexadecimal. The entries at 2147483647 and -2147483648 sit exactly on the two decimal limits.
const ConversionCase Accepted[] = {
    { "5", 5 },
    { " 5", 5 },
    { "   42", 42 },
    { "+5", 5 },
    { "-0", 0 },
    { "007", 7 },
    { "-2147483648", INT32_MIN },
    { "2147483647", INT32_MAX },
    { "+2147483647", INT32_MAX },
    { "$10", 16 },
    { "x10", 16 },
    { "X10", 16 },
    { "0x10", 16 },
    { "0X10", 16 },
    { "0x11", 17 },
    { "$ff", 255 },
    { "$Ab", 171 },
    { "$0000000001", 1 },
    { "$FFFFFFFF", -1 },
    { "$80000000", INT32_MIN },
    { "0x7FFFFFFF", INT32_MAX },
    { "$000000000000000000000FFFFFFFF", -1 },
    { "00000000000000000000000000000000000000012", 12 },
};

TEST(TextToInt, AcceptsDecimalAndHexadecimalForms)
{
    for (const auto &c : Accepted) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text_To_Int(c.text), c.value);
    }
}

TEST(TextToInt, RefusesEverythingElseWithTheWholeTextInTheMessage)
{
    // A sign and a hexadecimal prefix never combine: "-$5" is read as decimal and stops at '$',
    // while "$+5" stops at '+', which is no hexadecimal digit. The full-width five is several
    // bytes, none of them in '0' to '9'. "2147483648" and "-2147483649" are each one past their
    // limit.
    const char *refused[] = {
        "",           " ",           "5 ",         "\t5",         "5\t",
        "abc",        "5.0",         "1e3",        "-$5",         "+-5",
        "--5",        "-",           "+",          "$",           "x",
        "0x",         "0X",          "2147483648", "-2147483649", "99999999999",
        "$100000000", "0x1FFFFFFFF", "12a",        "$fg",         "0x-5",
        "$+5",        "５",          "\xD0\xBF",   "5\n",         "0b101",
        "0xx5",
    };
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        try {
            Text_To_Int(text);
            // Does not end the test, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(TextToInt, HugeDigitStringsFailWithoutOverflow)
{
    // The first three pass the 32-bit limit within their first ten or so digits and are refused
    // there. The fourth is 100000 zeros and a 1, a valid text of value 1.
    for (const std::string &text :
         { std::string(100000, '9'), "-" + std::string(100000, '1'), "$" + std::string(100000, 'F'),
           std::string(100000, '0') + "1" }) {
        // Picks out the fourth text: in the others the first character that is not '0' stands at
        // index 0.
        if (text.find_first_not_of('0') == 100000) {
            EXPECT_EQ(Text_To_Int(text), 1);
            continue;
        }
        EXPECT_THROW(Text_To_Int(text), EConvertError);
    }
}

TEST(TextToInt, EverySingleByteEitherIsADigitOrFails)
{
    for (int b = 0; b < 256; ++b) {
        // Built by count and character, so byte 0 gives a text of length 1, not an empty one. A
        // single blank, sign or prefix character fails too, as nothing follows it.
        const std::string text(1, char(b));
        if (b >= '0' && b <= '9')
            EXPECT_EQ(Text_To_Int(text), b - '0');
        else
            EXPECT_THROW(Text_To_Int(text), EConvertError) << b;
    }
}

// A second, independent reading of the accepted forms, to compare random texts against.
std::optional<std::int32_t> referenceReading(std::string_view text)
{
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    int base = 10;
    // At most one prefix is taken off. In "0xx5" the second 'x' stays and makes the number reading
    // fail.
    for (std::string_view prefix : { "0x", "0X", "$", "x", "X" }) {
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            base = 16;
            break;
        }
    }
    // Rules out a bare prefix and a sign after a prefix.
    if (text.empty() || (base == 16 && (text[0] == '+' || text[0] == '-')))
        return std::nullopt;
    bool negative = false;
    if (base == 10 && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
        // Covers a lone sign and a doubled one such as "+-5".
        if (text.empty() || text[0] == '+' || text[0] == '-')
            return std::nullopt;
    }
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // A number too big for 64 bits comes back as an error. A stop before the end means a foreign
    // character, as in "12a". Values between 32 and 64 bits pass here and are left to the range
    // checks below.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (base == 16)
        return value <= 0xFFFFFFFFull ? std::optional(std::int32_t(std::uint32_t(value)))
                                      : std::nullopt;
    // The value is made signed before it is negated, so 2147483648 becomes INT32_MIN.
    if (negative)
        return value <= 2147483648ull ? std::optional(std::int32_t(-(long long)value))
                                      : std::nullopt;
    return value <= 2147483647ull ? std::optional(std::int32_t(value)) : std::nullopt;
}

TEST(TextToInt, AgreesWithAReferenceReadingOnAMillionRandomTexts)
{
    // The fixed seed repeats the same texts on each run with the same standard library, so a
    // mismatch can be reproduced.
    std::mt19937 random(20261216);
    // Mostly blanks, signs, prefixes and digits, so that many texts are accepted or fail only
    // narrowly; 'g', '.', the tab and byte 0xFF are there to be refused.
    const std::string alphabet = " +-$xX0123456789abcdefABCDEFg.\t\xFF";
    // Both ends of a distribution are included, hence size - 1. Up to 12 characters leaves room
    // for more than the 10 decimal or 8 hexadecimal digits that 32 bits need.
    std::uniform_int_distribution<int> length(0, 12), pick(0, int(alphabet.size()) - 1),
            anyByte(0, 255);
    for (int i = 0; i < 1000000; ++i) {
        std::string text;
        // Every tenth text is drawn from all 256 byte values, the others from the alphabet.
        for (int n = length(random); n > 0; --n)
            text += i % 10 == 0 ? char(anyByte(random)) : alphabet[std::size_t(pick(random))];
        const auto expected = referenceReading(text);
        // Both directions are checked: a returned value needs an equal reference value, and a
        // throw needs the reference to have none. The fatal asserts end the test at the first
        // mismatch instead of reporting it up to a million times.
        try {
            const std::int32_t value = Text_To_Int(text);
            ASSERT_TRUE(expected.has_value()) << '"' << text << '"';
            ASSERT_EQ(value, *expected) << '"' << text << '"';
        } catch (const EConvertError &e) {
            ASSERT_FALSE(expected.has_value()) << '"' << text << '"';
            // The text may hold a NUL byte, so the comparison uses message(), not the C string of
            // what().
            ASSERT_EQ(e.message(), "'" + text + "' is not a valid integer value");
        }
    }
}

// Records what creating the matrix asks of the window, in order.
class RecordingView : public MatrixView
{
public:
    std::vector<std::string> calls;
    std::vector<std::pair<int, int>> changed; // cell notices, apart from the calls
    // Only a matrix given this view through setView() calls this; passing the view to
    // Create_Matrix does not attach it.
    void cellChanged(std::int32_t column, std::int32_t row) override
    {
        changed.emplace_back(column, row);
    }
    void setColumnCount(std::int32_t n) override { calls.push_back("cols " + std::to_string(n)); }
    void setWidthText(const std::string &t) override { calls.push_back("width text " + t); }
    void setRowCount(std::int32_t n) override { calls.push_back("rows " + std::to_string(n)); }
    void setHeightText(const std::string &t) override { calls.push_back("height text " + t); }
    void setGridHeight(std::int64_t px) override
    {
        calls.push_back("height " + std::to_string(px));
    }
    void setGridWidth(std::int64_t px) override { calls.push_back("width " + std::to_string(px)); }
    void showMatrixControls() override { calls.push_back("show"); }
};

struct CreationCase
{
    const char *width;
    const char *height;
    // The size expected to be stored, after clamping to 16 but with values below 1 kept.
    std::int32_t W, H;
    std::vector<std::string> calls;
};

TEST(CreateMatrix, AppliesSizeClampAndEffectsInOrder)
{
    // Pixel sizes are 17 * n + 3: 5 gives 88, 7 gives 122, 16 gives 275. "0x11" is 17 and "$20" is
    // 32, so both are clamped and their texts corrected. With a width of 0 the grid still gets one
    // column, yet its pixel width comes from the stored 0 and is 3.
    const CreationCase cases[] = {
        { "5", "7", 5, 7, { "cols 5", "rows 7", "height 122", "width 88", "show" } },
        { "20",
          "7",
          16,
          7,
          { "cols 16", "width text 16", "rows 7", "height 122", "width 275", "show" } },
        { "0x11",
          "$20",
          16,
          16,
          { "cols 16", "width text 16", "rows 16", "height text 16", "height 275", "width 275",
            "show" } },
        { "16", "16", 16, 16, { "cols 16", "rows 16", "height 275", "width 275", "show" } },
        { "1", "1", 1, 1, { "cols 1", "rows 1", "height 20", "width 20", "show" } },
        { "0", "7", 0, 7, { "cols 1", "rows 7", "height 122", "width 3", "show" } },
        { "-2147483648",
          "$FFFFFFFF",
          INT32_MIN,
          -1,
          { "cols 1", "rows 1", "height -14", "width -36507222013", "show" } },
        { "2147483647",
          " 2",
          16,
          2,
          { "cols 16", "width text 16", "rows 2", "height 37", "width 275", "show" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        TPixelMatrix matrix;
        RecordingView view;
        matrix.Create_Matrix(c.width, c.height, view);
        EXPECT_EQ(matrix.W, c.W);
        EXPECT_EQ(matrix.H, c.H);
        EXPECT_EQ(view.calls, c.calls);
        // The matrix is new, so a cell outside the created size still reads empty. Sizes of 0 and
        // below write no cell at all.
        for (int column = 0; column < 16; ++column)
            for (int row = 0; row < 16; ++row)
                EXPECT_EQ(matrix.cell(column, row), column < c.W && row < c.H ? "0" : "")
                        << column << "," << row;
    }
}

TEST(CreateMatrix, FailingWidthChangesNothing)
{
    TPixelMatrix matrix;
    RecordingView view;
    matrix.Create_Matrix("5", "7", view);
    // Leaves a "1" inside the 5 x 7 area, which would turn to "0" if the failing call got as far
    // as clearing.
    matrix.Toggle_Cell(2, 3);
    view.calls.clear();
    try {
        // The conversion throws before its result is assigned, so W keeps 5, and the valid "9" is
        // never looked at.
        matrix.Create_Matrix("abc", "9", view);
        FAIL() << "accepted";
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(matrix.W, 5);
    EXPECT_EQ(matrix.H, 7);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(matrix.cell(2, 3), "1");
}

TEST(CreateMatrix, FailingHeightLeavesTheUnclampedWidth)
{
    // 9 would fit and 40 would not; that 40 is stored as it is shows the failure comes before the
    // clamp.
    for (const auto &[width, W] : { std::pair { "9", 9 }, std::pair { "40", 40 } }) {
        TPixelMatrix matrix;
        RecordingView view;
        matrix.Create_Matrix("5", "7", view);
        view.calls.clear();
        try {
            // "x" alone is a hexadecimal prefix without digits.
            matrix.Create_Matrix(width, "x", view);
            FAIL() << "accepted";
        } catch (const EConvertError &e) {
            EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
        }
        EXPECT_EQ(matrix.W, W);
        EXPECT_EQ(matrix.H, 7);
        // Both conversions come before the first request to the view, so a failing one asks
        // nothing of it.
        EXPECT_TRUE(view.calls.empty());
        // Column 5 lies outside the first creation but inside the new width of 9 or 40; still
        // empty, it shows that no clearing took place.
        EXPECT_EQ(matrix.cell(5, 0), "");
    }
}

TEST(CreateMatrix, ShrinkingKeepsTheCellsOutsideTheNewSize)
{
    TPixelMatrix matrix;
    RecordingView view;
    matrix.Create_Matrix("8", "8", view);
    // (1, 1) lies inside the coming 4 x 4 size; (6, 6) lies outside it in both directions and (7,
    // 2) by its column alone.
    matrix.Toggle_Cell(1, 1);
    matrix.Toggle_Cell(6, 6);
    matrix.Toggle_Cell(7, 2);
    matrix.Create_Matrix("4", "4", view);
    EXPECT_EQ(matrix.cell(1, 1), "0");
    EXPECT_EQ(matrix.cell(6, 6), "1");
    EXPECT_EQ(matrix.cell(7, 2), "1");
    // Not empty but "0", left over from the 8 x 8 creation: shrinking does not reset the store.
    EXPECT_EQ(matrix.cell(5, 5), "0");
    matrix.Create_Matrix("4", "4", view);
    EXPECT_EQ(matrix.cell(6, 6), "1");
}

// Every write that changes a cell's text reaches the view, whichever operation made it;
// without the notice a window shows a cell cleared by a re-creation still set.
TEST(PixelMatrix, TheViewHearsOfEveryChangedCell)
{
    using Cells = std::vector<std::pair<int, int>>;
    // The steps run in order on one matrix, so each expected list depends on the texts the steps
    // before it left. Moving or removing a step changes what the later ones report.
    struct Step
    {
        const char *what;
        std::function<void(TPixelMatrix &, MatrixView &)> act;
        // Compared as a sequence, so the order counts: a creation writes row by row, an assignment
        // column by column.
        Cells changed;
    };
    const Step steps[] = {
        { "first creation writes every cell",
          [](TPixelMatrix &m, MatrixView &v) { m.Create_Matrix("2", "2", v); },
          { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } } },
        { "a toggle", [](TPixelMatrix &m, MatrixView &) { m.Toggle_Cell(1, 0); }, { { 1, 0 } } },
        { "re-creation at the same size clears the set cell only",
          [](TPixelMatrix &m, MatrixView &v) { m.Create_Matrix("2", "2", v); },
          { { 1, 0 } } },
        { "rewriting a text", [](TPixelMatrix &m, MatrixView &) { m.setCell(0, 0, "0"); }, {} },
        { "a write outside the store",
          [](TPixelMatrix &m, MatrixView &) { m.setCell(16, 0, "1"); },
          {} },
        { "a toggle of a never-written cell",
          [](TPixelMatrix &m, MatrixView &) { m.Toggle_Cell(15, 15); },
          { { 15, 15 } } },
        { "assigning another matrix",
          [](TPixelMatrix &m, MatrixView &) {
              // The other matrix has a single written cell. Assigning it turns (0, 0), (1, 0), (1,
              // 1) and (15, 15) from "0" to empty and (0, 1) from "0" to "1", which makes five
              // notices.
              TPixelMatrix other;
              other.setCell(0, 1, "1");
              m = other;
          },
          { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 15, 15 } } },
    };
    TPixelMatrix matrix;
    RecordingView view;
    matrix.setView(&view);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        view.changed.clear();
        step.act(matrix, view);
        EXPECT_EQ(view.changed, step.changed);
    }

    // A copy shows nowhere; the original still tells its view.
    TPixelMatrix copy = matrix;
    // Drops the notices of the last step, which would otherwise fail the check below.
    view.changed.clear();
    copy.Toggle_Cell(0, 0);
    // The assignment left (0, 0) empty, so the copy's toggle did change a text; the list stays
    // empty because the copy has no view.
    EXPECT_TRUE(view.changed.empty());
    matrix.setView(nullptr);
    matrix.Toggle_Cell(0, 0);
    EXPECT_TRUE(view.changed.empty());
}

TEST(PixelMatrix, CellsOutsideTheStoreReadEmptyAndIgnoreWrites)
{
    TPixelMatrix matrix;
    // The 64-bit extremes need the range check to come before any narrowing. The last pair has a
    // valid row, so its column alone must rule it out.
    for (const auto &[column, row] :
         std::vector<std::pair<std::int64_t, std::int64_t>> { { -1, 0 },
                                                              { 0, -1 },
                                                              { 16, 0 },
                                                              { 0, 16 },
                                                              { INT64_MIN, INT64_MAX },
                                                              { 2147483647, 2147483647 },
                                                              { -2147483648LL, 3 } }) {
        matrix.Toggle_Cell(column, row);
        matrix.setCell(column, row, "1");
        EXPECT_EQ(matrix.cell(column, row), "");
    }
    // The last stored cell is still unwritten, so a position past the edge is dropped, not moved
    // to the nearest cell.
    EXPECT_EQ(matrix.cell(15, 15), "");
}

TEST(ToggleCell, FlipsZeroAndOneAndWritesZeroIntoAnythingElse)
{
    TPixelMatrix matrix;
    matrix.Toggle_Cell(3, 4);
    EXPECT_EQ(matrix.cell(3, 4), "0"); // a never-written cell becomes "0"
    matrix.Toggle_Cell(3, 4);
    EXPECT_EQ(matrix.cell(3, 4), "1");
    matrix.Toggle_Cell(3, 4);
    EXPECT_EQ(matrix.cell(3, 4), "0");
    // Two toggles are needed to reach "1" from a never-written cell: the first only writes "0".
    matrix.Toggle_Cell(15, 15);
    matrix.Toggle_Cell(15, 15);
    EXPECT_EQ(matrix.cell(15, 15), "1");
    // The mirror image of (3, 4); it would hold a text if column and row were swapped on the way
    // to the store.
    EXPECT_EQ(matrix.cell(4, 3), "");
}

TEST(CellStatusText, NamesRowThenColumnCountedFromOne)
{
    // Different row and column numbers, so a swap of the two would show in the text.
    EXPECT_EQ(Cell_Status_Text(2, 4), "Клик! Выделенная ячейка: \n Строка: 3 Столбец: 5");
    EXPECT_EQ(Cell_Status_Text(0, 0), "Клик! Выделенная ячейка: \n Строка: 1 Столбец: 1");
    EXPECT_EQ(Cell_Status_Text(15, 9), "Клик! Выделенная ячейка: \n Строка: 16 Столбец: 10");
}

} // namespace
