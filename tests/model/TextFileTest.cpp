// The line reader of the program's text files: line ends (and the search for them), the NUL
// end, decoding, cut lines, and the errors for a file that cannot be read or a line index
// outside the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "Cp1251.h"
#include "Errors.h"
#include "LineSplitter.h"
#include "TextFile.h"
#include "Utf8Check.h"

namespace {

using Lines = std::vector<std::string>;

TEST(TextFileTest, LineEnds)
{
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"a\n\r", {"a", ""}},  // LF CR is two line ends
        {"a\n\r\n", {"a", ""}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"  0,5  \n   \nx", {"  0,5  ", "   ", "x"}},  // blanks are kept
        {"\t1\t\n", {"\t1\t"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

// The line end is looked for eight bytes at a time: texts of every length, with the bytes just
// above and below the line ends (control bytes, bytes from 0x80 on) in every place, give the
// first line end a byte-by-byte search finds, from every start.
TEST(TextFileTest, TheFirstLineEndFromEveryStart)
{
    const char alphabet[] = {'a',    '0',    '\t',   '\x01', '\x0B', '\x0E',
                             '\x8D', '\x8A', '\xFF', '\r',   '\n',   '\0'};
    std::mt19937 engine(14);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<int> rare(0, 15);
    for (int i = 0; i < 2000; ++i) {
        std::string text(static_cast<std::size_t>(i % 40), 'x');
        for (char& c : text)
            c = rare(engine) == 0 ? alphabet[pick(engine)] : alphabet[pick(engine) % 3];
        for (std::size_t start = 0; start <= text.size(); ++start) {
            std::size_t expected = start;
            while (expected < text.size() && !IsLineEnd(text[expected]))
                ++expected;
            ASSERT_EQ(FindLineEnd(text, start), expected) << testing::PrintToString(text);
        }
    }
}

TEST(TextFileTest, TheTextEndsAtTheFirstNul)
{
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {std::string("a\0b\nc", 5), {"a"}},
        {std::string("\0abc", 4), {}},
        {std::string("ab\n\0cd\n", 7), {"ab"}},
        {std::string("ab\r\0\ncd", 7), {"ab"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST(TextFileTest, DecodingAsUtf8OrCodePage1251)
{
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"code page 1251", "\xD1\xEA\xEE\xF0\xEE\xF1\xF2\xFC\r\n\xEC\xFE", {"Скорость", "мю"}},
        {"UTF-8", "Скорость\r\nмю\r\n", {"Скорость", "мю"}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF"
         "0,5\n",
         {"0,5"}},
        {"not valid UTF-8 is code page 1251", "\xFF\xFE\n\xC0", {"яю", "А"}},
        {"a broken sequence makes the whole text code page 1251", "мю\n\xE9", {"РјСЋ", "й"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.bytes), c.lines) << c.name;
}

TEST(TextFileTest, LongLinesAreCutAtTheLimitInCharacters)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t limit;
        Lines lines;
    };
    const std::string limitLine(4095, '7');
    const Case cases[] = {
        {"ASCII", "abcdef\nxy\nabc", 3, {"abc", "xy", "abc"}},
        {"UTF-8 is cut between characters", "Привет\n", 4, {"Прив"}},
        {"code page 1251 counts its bytes as characters", "\xCF\xF0\xE8\xE2\xE5\xF2", 4, {"Прив"}},
        {"a line of the limit stays whole",
         limitLine + "\n" + limitLine + "89",
         4095,
         {limitLine, limitLine}},
        {"no limit", limitLine + "8", std::string::npos, {limitLine + "8"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.bytes, c.limit), c.lines) << c.name;
}

// The short lines taken in a word from a stream keep the cut of every line: a limit below
// eight characters sends them the long way, which cuts them.
TEST(TextFileTest, ShortLinesInAWordAreCutAsAnyLine)
{
    const std::string bytes = "0,95522\n12345678\n0,1\n\n9\n";
    for (const std::size_t limit :
         {std::size_t{0}, std::size_t{3}, std::size_t{7}, std::size_t{8}, std::size_t{4095}}) {
        std::size_t given = 0;
        LineStream stream(
            [&](char* into, std::size_t most) {
                const std::size_t count = std::min(most, bytes.size() - given);
                std::memcpy(into, bytes.data() + given, count);
                given += count;
                return count;
            },
            limit);
        Lines lines;
        for (std::string_view line;;) {
            stream.TakeShortLines([&](std::uint64_t word, std::size_t length) {
                lines.emplace_back(reinterpret_cast<const char*>(&word), length);
                return true;
            });
            if (!stream.Next(line))
                break;
            lines.emplace_back(line);
        }
        EXPECT_EQ(lines, SplitLines(bytes, limit)) << "a limit of " << limit;
    }
}

class TextFileOnDiskTest : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ =
            std::filesystem::temp_directory_path() / ("smo-textfile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const auto path = directory_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    static std::string OpenError(const std::string& name)
    {
        try {
            LoadLines(name);
        } catch (const EFOpenError& error) {
            return error.Message();
        }
        return "no error";
    }

    std::filesystem::path directory_;
};

TEST_F(TextFileOnDiskTest, ReadsTheLinesOfAFile)
{
    const std::string name = Write("rndnum.txt", "0,1\r\n0,25\r\n\xEF\xE8\r\n");
    EXPECT_EQ(LoadLines(name), (Lines{"0,1", "0,25", "пи"}));
    EXPECT_EQ(LoadLines(Write("cut.txt", "123456\n12"), 4), (Lines{"1234", "12"}));
}

TEST_F(TextFileOnDiskTest, NothingAfterANulIsRead)
{
    std::string bytes = "0,5\n";
    bytes += '\0';
    bytes += std::string(200000, 'x');  // more than one piece of reading
    EXPECT_EQ(LoadLines(Write("nul.txt", bytes)), (Lines{"0,5"}));
}

TEST_F(TextFileOnDiskTest, FilesThatCannotBeReadAreNamedAsGiven)
{
    EXPECT_EQ(OpenError("no-such-file.txt"), "Cannot open file no-such-file.txt");
    const std::string missing = (directory_ / "missing.txt").string();
    EXPECT_EQ(OpenError(missing), "Cannot open file " + missing);
    EXPECT_EQ(OpenError(directory_.string()), "Cannot open file " + directory_.string());
    EXPECT_EQ(OpenError(""), "Cannot open file ");
}

TEST_F(TextFileOnDiskTest, AFileTooLargeForATextFileIsRefusedAsTooLarge)
{
    // It exists and opens: the message says what is wrong with it.
    const std::string huge = Write("huge.txt", std::string((std::size_t{16} << 20) + 1, '1'));
    EXPECT_EQ(OpenError(huge), "File too large: " + huge);
    // Sixteen MiB of empty lines is the most that is read: millions of lines, all listed.
    const TextLines lines =
        LoadTextLines(Write("empty.txt", std::string(std::size_t{16} << 20, '\n')));
    EXPECT_EQ(lines.Count(), std::size_t{16} << 20);
    EXPECT_EQ(lines.Line((std::size_t{16} << 20) - 1), "");
}

TEST_F(TextFileOnDiskTest, AFileWithoutReadPermission)
{
    const std::string name = Write("locked.txt", "0,5\n");
    std::filesystem::permissions(name, std::filesystem::perms::none);
    if (std::ifstream(name))
        GTEST_SKIP() << "this user reads files without permission";
    EXPECT_EQ(OpenError(name), "Cannot open file " + name);
}

// The lines looked up by index, away from and at the marks of the sparse index, agree with the
// lines read in order, whatever the mix of line ends and the cut.
TEST(TextLinesTest, EveryLineByIndexIsTheLineInOrder)
{
    std::string bytes = "\xEF\xBB\xBF";
    Lines expected;
    const char* ends[] = {"\n", "\r\n", "\r", "\n\r"};
    for (int i = 0; i < 300; ++i) {
        const std::string line = i % 4 == 1 && i % 3 == 0 ? "" : std::to_string(i) + ",5 мю";
        bytes += line + ends[i % 4];
        expected.push_back(line);
        if (i % 4 == 3)
            expected.push_back("");  // LF CR: an empty line between
    }
    bytes += "last";
    expected.push_back("last");
    const TextLines lines(bytes);
    ASSERT_EQ(lines.Count(), expected.size());
    EXPECT_EQ(lines.All(), expected);
    for (std::size_t i = expected.size(); i-- > 0;)
        EXPECT_EQ(lines.Line(i), expected[i]) << i;

    const TextLines cut("12345\n\xE0\xE1\xE2\xE3\n", 3);  // code page 1251, cut by characters
    EXPECT_EQ(cut.All(), (Lines{"123", "абв"}));
    EXPECT_EQ(TextLines(std::string("a\nb\0c\n", 6)).Count(), 2u);
    EXPECT_EQ(TextLines().Count(), 0u);
}

TEST(TextLinesTest, IndexOutsideTheLines)
{
    const TextLines lines("0,5\n0,25\n");
    EXPECT_EQ(lines.At(1), "0,25");
    for (const int index : {-1, 2, 1 << 30}) {
        try {
            lines.At(index);
            ADD_FAILURE() << "no error for " << index;
        } catch (const EStringListError& error) {
            EXPECT_EQ(error.Message(), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
}

TEST(LineAtTest, IndexOutsideTheList)
{
    const Lines lines = {"Интенсивность", "мю"};
    EXPECT_EQ(LineAt(lines, 0), "Интенсивность");
    EXPECT_EQ(LineAt(lines, 1), "мю");
    struct Case {
        Lines lines;
        int index;
        const char* message;
    };
    const Case cases[] = {
        {{}, 0, "List index out of bounds (0)"},
        {{"one"}, 1, "List index out of bounds (1)"},
        {lines, -1, "List index out of bounds (-1)"},
        {lines, 2, "List index out of bounds (2)"},
    };
    for (const auto& c : cases) {
        try {
            LineAt(c.lines, c.index);
            ADD_FAILURE() << "no error for " << c.index;
        } catch (const EStringListError& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

// Bytes that come one at a time: each line goes out as soon as its line end has come (a CR at
// once, without waiting for the byte after it), the line still open waits, and at the end the
// lines are those of the whole text.
TEST(LineSplitterTest, LinesGoOutAsTheirEndsCome)
{
    const char alphabet[] = {'\r', '\n', '\0', '1', 'x'};
    for (int length = 0; length <= 6; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= 5;
        for (int code = 0; code < combinations; ++code) {
            std::string bytes;
            for (int i = 0, rest = code; i < length; ++i, rest /= 5)
                bytes += alphabet[rest % 5];
            LineSplitter splitter;
            Lines lines;
            std::size_t at = 0;
            for (std::size_t come = 0; come <= bytes.size(); ++come) {
                const std::string_view soFar(bytes.data(), come);
                while (const std::optional<std::string_view> line = splitter.Next(soFar, at, true))
                    lines.emplace_back(*line);
                const std::string seen(soFar);
                Lines expected = SplitLines(seen);
                const bool open = !seen.empty() && seen.find('\0') == std::string::npos &&
                                  seen.back() != '\r' && seen.back() != '\n';
                if (open)
                    expected.pop_back();
                ASSERT_EQ(lines, expected) << testing::PrintToString(seen);
            }
            while (const std::optional<std::string_view> line = splitter.Next(bytes, at, false))
                lines.emplace_back(*line);
            ASSERT_EQ(lines, SplitLines(bytes)) << testing::PrintToString(bytes);
            EXPECT_TRUE(splitter.Ended());
        }
    }
}

// Texts cut into pieces at every place, two cuts each, and one byte a piece: the check tells
// what IsValidUtf8 tells of the whole, and once a piece has made the text invalid it stays so.
TEST(Utf8CheckTest, PiecesCutAnywhereAgreeWithTheWholeText)
{
    const std::string texts[] = {
        "",
        "abc",
        "Ёлка №5 €",
        "\xF0\x9F\x98\x80z",
        "\xF4\x8F\xBF\xBF",
        "a\xF4\x90\x80\x80",
        "\xED\xA0\x80",
        "\xC0\x80",
        "\xE0\x9F\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xFF",
        "б\x80",
        "\x80б",
        "б\xD0",
        "\xD0",
        "\xCF\xF0\xE8",
        "\xF0\x9F\x98",
        "\xF0\x9F\x98\x80\x80",
        "ab\xE2\x82",
        "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
        "a\x80\x80\x80\x80"
        "b",
    };
    for (const std::string& text : texts) {
        const bool valid = IsValidUtf8(text);
        for (std::size_t first = 0; first <= text.size(); ++first) {
            for (std::size_t second = first; second <= text.size(); ++second) {
                Utf8Check check;
                const bool added = check.Add(text.substr(0, first)) &
                                   check.Add(text.substr(first, second - first)) &
                                   check.Add(text.substr(second));
                EXPECT_EQ(check.End(), valid)
                    << testing::PrintToString(text) << " cut at " << first << ", " << second;
                if (valid) {
                    EXPECT_TRUE(added) << testing::PrintToString(text);
                }
            }
        }
        Utf8Check bytes;
        bool stillValid = true;
        for (const char byte : text) {
            const bool added = bytes.Add(std::string_view(&byte, 1));
            EXPECT_TRUE(stillValid || !added) << testing::PrintToString(text);
            stillValid = stillValid && added;
        }
        EXPECT_EQ(bytes.End(), valid) << testing::PrintToString(text);
    }
}

}  // namespace
