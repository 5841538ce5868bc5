// The numbers file of smo-cli: its lines streamed by the same rules as the program's text
// files, with small buffers so that every line end falls on a block boundary somewhere; its
// encoding decided for the whole file; its texts converted as the dialog's OK hands them over.
#include <algorithm>
#include <chrono>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Cp1251.h"
#include "Errors.h"
#include "LineSplitter.h"
#include "ManualFile.h"
#include "NumberText.h"
#include "TextFile.h"

using namespace std::string_literals;

namespace {

// The lines a stream hands out over the bytes, decoded as the file is. The source hands them
// out in pieces of the given size, so that the end of the bytes read falls at every place of a
// line.
std::vector<std::string> ReadLines(const std::string& bytes, std::size_t maxCharacters,
                                   std::size_t piece)
{
    const std::string text = bytes.substr(0, bytes.find('\0'));
    const bool utf8 = IsValidUtf8(text);
    std::vector<std::string> lines;
    std::size_t given = 0;
    LineStream stream(
        [&](char* into, std::size_t most) {
            const std::size_t count = std::min({most, piece, bytes.size() - given});
            std::memcpy(into, bytes.data() + given, count);
            given += count;
            return count;
        },
        maxCharacters);
    stream.SetUtf8(utf8);
    for (std::string_view line; stream.Next(line);)
        lines.push_back(utf8 ? std::string(line) : Cp1251ToUtf8(line));
    // The end is told again, and nothing after a NUL is read.
    std::string_view after;
    EXPECT_FALSE(stream.Next(after));
    if (text.size() < bytes.size()) {
        EXPECT_LE(given, text.size() + piece);
    }
    return lines;
}

struct LinesCase {
    const char* name;
    std::string bytes;
    std::size_t maxCharacters;
    std::vector<std::string> lines;
};

const LinesCase kLinesCases[] = {
    {"LineFeeds", "0,1\n0,2\n", 4095, {"0,1", "0,2"}},
    {"NoFinalLineEnd", "0,1\n0,2", 4095, {"0,1", "0,2"}},
    {"CrLf", "a\r\nb\r\n", 4095, {"a", "b"}},
    {"CrAlone", "a\rb\r", 4095, {"a", "b"}},
    {"LfCrIsTwoLineEnds", "a\n\rb", 4095, {"a", "", "b"}},
    {"EmptyLinesKept", "\n\na\n\n", 4095, {"", "", "a", ""}},
    {"BlanksKept", " 0,5 \n  \n", 4095, {" 0,5 ", "  "}},
    {"NulEndsText", "a\nb\0c\nd"s, 4095, {"a", "b"}},
    {"NulAfterLineEnd", "a\n\0b\n"s, 4095, {"a"}},
    {"NulFirst", "\0a"s, 4095, {}},
    {"Empty", "", 4095, {}},
    {"Cp1251", "\xE0\xE1\n\xC0", 4095, {"аб", "А"}},
    {"Utf8ByteOrderMarkDropped",
     "\xEF\xBB\xBF"
     "0,5\n\xEF\xBB\xBF",
     4095,
     {"0,5", "\xEF\xBB\xBF"}},
    // One line that is not UTF-8 makes the whole file code page 1251.
    {"WholeFileDecides", "б\n\xE0\n", 4095, {"Р±", "а"}},
    {"InvalidAfterNulIgnored", "б\n\0\xE0"s, 4095, {"б"}},
    {"OverlongCut", "123456789\nab\n", 4, {"1234", "ab"}},
    {"OverlongCutByCharacters", "бвгде\r\nж", 3, {"бвг", "ж"}},
    {"OverlongCp1251", "\xE0\xE1\xE2\xE3\xE4\n", 2, {"аб"}},
    {"OverlongAtEnd", "abcdefgh", 3, {"abc"}},
    {"OverlongBeforeNul", "abcdefgh\0x"s, 3, {"abc"}},
    {"ExactlyAtLimit", "abc\nabcd\n", 3, {"abc", "abc"}},
    {"OverlongByteOrderMarkNotCounted",
     "\xEF\xBB\xBF"
     "abcd",
     3,
     {"abc"}},
};

void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }

class Lines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(Lines, SplitLikeTheDialogsList)
{
    const LinesCase& c = GetParam();
    // The dialog's reader of the whole file is the reference; every block size must agree.
    EXPECT_EQ(SplitLines(c.bytes, c.maxCharacters), c.lines);
    for (const std::size_t piece : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 64, 65536})
        EXPECT_EQ(ReadLines(c.bytes, c.maxCharacters, piece), c.lines) << "pieces of " << piece;
}

INSTANTIATE_TEST_SUITE_P(ManualFile, Lines, ::testing::ValuesIn(kLinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// All texts of up to six bytes over CR, LF, NUL, "1" and "б"'s first byte: read in small
// blocks, they make every line end meet every block boundary.
void ForEveryMixOfLineEnds(const std::function<void(const std::string&)>& check)
{
    const char alphabet[] = {'\r', '\n', '\0', '1', '\xD0'};
    for (int length = 0; length <= 6; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= 5;
        for (int code = 0; code < combinations; ++code) {
            std::string bytes;
            for (int i = 0, rest = code; i < length; ++i, rest /= 5)
                bytes += alphabet[rest % 5];
            check(bytes);
        }
    }
}

TEST(LineStream, AgreesWithSplitLinesOnEveryMixOfLineEnds)
{
    ForEveryMixOfLineEnds([](const std::string& bytes) {
        for (const std::size_t max : {1, 2, 4095})
            for (const std::size_t piece : {1, 3, 8})
                ASSERT_EQ(ReadLines(bytes, max, piece), SplitLines(bytes, max))
                    << "bytes " << ::testing::PrintToString(bytes) << " max " << max;
    });
    // Lines of every length around eight bytes, with each line end, cut into pieces of every
    // size up to three lines'.
    for (const std::string end : {"\n", "\r", "\r\n"}) {
        std::string bytes;
        for (int length = 0; length <= 10; ++length)
            bytes += std::string(static_cast<std::size_t>(length), '7') + end + "0,5" + end;
        for (std::size_t piece = 1; piece <= 30; ++piece)
            ASSERT_EQ(ReadLines(bytes, 4095, piece), SplitLines(bytes, 4095))
                << "end " << ::testing::PrintToString(end) << " pieces of " << piece;
    }
}

// Where a short line's end meets eight bytes, the end of the bytes read and the bytes left
// after them by the block before.
const LinesCase kShortLineCases[] = {
    {"EndAtTheEighthByte", "1234567\n7654321\r\n", 4095, {"1234567", "7654321"}},
    {"EndJustPastTheEightBytes", "12345678\n1\n87654321\r\n", 4095, {"12345678", "1", "87654321"}},
    {"CrLfAndCrAlone", "0,2202\r\n0,9326\r0,1\r\n\r\n", 4095, {"0,2202", "0,9326", "0,1", ""}},
    {"NulInTheFirstEightBytes",
     "0,5\n12\0"
     "34\n5\n"s,
     4095,
     {"0,5", "12"}},
    {"NulRightAfterAShortLine",
     "0,5\n0,25\0"
     "0,75\n"s,
     4095,
     {"0,5", "0,25"}},
    {"NotAsciiAfterAsciiLines", "0,1\n0,2\n1\xE0\n0,3\n", 4095, {"0,1", "0,2", "1а", "0,3"}},
    {"Utf8AfterAsciiLines", "0,1\n0,2\nб1\n1б\n0,3\n", 4095, {"0,1", "0,2", "б1", "1б", "0,3"}},
    {"ControlBytesInALine", "1\t2\n\x01\n3\n", 4095, {"1\t2", "\x01", "3"}},
    // Short lines, then one whose end is not read yet: the bytes left after the read bytes
    // hold the short lines' line ends.
    {"StaleLineEndsAfterTheBytesRead",
     "1\n2\n3\n4\n5\n6\n7\n89abcdef\n1\r2",
     4095,
     {"1", "2", "3", "4", "5", "6", "7", "89abcdef", "1", "2"}},
    {"ShortLinesOverTheLongest", "123\n1234\n12\n", 3, {"123", "123", "12"}},
};

INSTANTIATE_TEST_SUITE_P(ShortLines, Lines, ::testing::ValuesIn(kShortLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

class NumbersFile : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes)
    {
        const std::string path = ::testing::TempDir() + "smo-cli-numbers-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    const char separator_ = ',';
};

TEST_F(NumbersFile, EachLineIsOnePressOfOk)
{
    ManualFile numbers(Write("0,5\n\n  0,25  \n1,5E2\n-3\n"), &separator_);
    EXPECT_EQ(numbers.Draw(true), 0.5);
    EXPECT_EQ(numbers.Draw(true), 1.0);  // OK on an empty field hands over "1"
    EXPECT_EQ(numbers.Draw(false), 0.25);
    EXPECT_EQ(numbers.Draw(true), 150.0);
    EXPECT_EQ(numbers.Draw(false), -3.0);
    EXPECT_EQ(numbers.Draw(true), std::nullopt);  // the dialog closed
    EXPECT_EQ(numbers.Draw(true), std::nullopt);
}

// The lines are read and converted ahead of their draws: a line that does not convert fails at
// its own draw, not before, and the draws go on after it.
TEST_F(NumbersFile, LinesReadAheadFailOnlyAtTheirDraw)
{
    ManualFile numbers(Write("0,5\n0,25\nabc\n\n0,75\n"), &separator_);
    EXPECT_EQ(numbers.Draw(true), 0.5);
    EXPECT_EQ(numbers.Draw(false), 0.25);
    try {
        numbers.Draw(true);
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "'abc' is not a valid floating point value");
    }
    EXPECT_EQ(numbers.Draw(true), 1.0);
    EXPECT_EQ(numbers.Draw(false), 0.75);
    EXPECT_EQ(numbers.Draw(true), std::nullopt);
}

// Texts that come again and again, some alike but for a byte, a blank or their length, some
// that do not convert: every draw gives what its own line converts to, or its own error.
TEST_F(NumbersFile, TextsThatComeAgainConvertAsTheirOwn)
{
    const std::vector<std::string> texts = {
        "0,5",    "0,50",    "0,5 ", " 0,5",  "05",  "0,05", "1",       "10",   "1E2", "1,5E2",
        "0,2202", "0,22020", "abc",  "1,2,3", "0.5", "-0,5", "9999999", "\xE0", ""};
    std::string bytes;
    std::vector<std::size_t> order;
    for (int i = 0; i < 5000; ++i) {
        order.push_back((i * 7919u + i / 3) % texts.size());
        bytes += texts[order.back()] + "\n";
    }
    ManualFile numbers(Write(bytes), &separator_);
    for (const std::size_t text : order) {
        std::optional<double> expected;
        std::string error;
        try {
            expected = StrToFloat(texts[text].empty() ? "1" : Cp1251ToUtf8(texts[text]), ',');
        } catch (const Exception& e) {
            error = e.Message();
        }
        try {
            const std::optional<double> drawn = numbers.Draw(true);
            ASSERT_EQ(drawn, expected) << "'" << texts[text] << "'";
        } catch (const Exception& e) {
            ASSERT_EQ(e.Message(), error) << "'" << texts[text] << "'";
        }
    }
    EXPECT_EQ(numbers.Draw(true), std::nullopt);
}

// Around the end of each 64 KiB block read, lines of every short length and each line end meet
// the boundary; a short line that is not ASCII comes after them all.
TEST_F(NumbersFile, ShortLinesAcrossReadBlocksHandOverTheirOwnNumbers)
{
    const char* const ends[] = {"\n", "\r\n", "\r"};
    std::string ascii;
    // The first block read ends between the CR and the LF of a short line.
    while (65535 - ascii.size() > 7)
        ascii += "7\n";
    ascii += std::string(65535 - ascii.size(), '5') + "\r\n";
    for (unsigned i = 0; ascii.size() < 4 * 65536; ++i)
        ascii += std::to_string(i * 7919u % 100000000u).substr(0, 1 + i % 9) + ends[i / 9 % 3];
    for (const std::string last : {"1\xE0\n", "1б\r\n0,5"}) {
        const std::string bytes = ascii + last;
        ManualFile numbers(Write(bytes), &separator_);
        for (const std::string& line : SplitLines(bytes, kMaxManualLineCharacters)) {
            std::optional<double> expected;
            std::string error;
            try {
                expected = StrToFloat(line, ',');
            } catch (const Exception& e) {
                error = e.Message();
            }
            try {
                ASSERT_EQ(numbers.Draw(true), expected) << "'" << line << "'";
            } catch (const Exception& e) {
                ASSERT_EQ(e.Message(), error) << "'" << line << "'";
            }
        }
        EXPECT_EQ(numbers.Draw(true), std::nullopt);
    }
}

// Lines read ahead with one separator are read again at their draw when it has changed since.
TEST_F(NumbersFile, SeparatorOfTheDrawCounts)
{
    char separator = ',';
    ManualFile numbers(Write("0,5\n0,25\n0.75\n"), &separator);
    EXPECT_EQ(numbers.Draw(true), 0.5);
    separator = '.';
    try {
        numbers.Draw(true);
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "'0,25' is not a valid floating point value");
    }
    EXPECT_EQ(numbers.Draw(true), 0.75);
}

TEST_F(NumbersFile, TextThatIsNotANumberFailsWithTheConversionsMessage)
{
    struct Case {
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"abc\n", "'abc' is not a valid floating point value"},
        {"0.5\n", "'0.5' is not a valid floating point value"},
        {"   \n", "'   ' is not a valid floating point value"},
        {"\xE0\xE1\n", "'аб' is not a valid floating point value"},
        {"\xEF\xBB\xBF"
         "б\n",
         "'б' is not a valid floating point value"},
        {"1E400\n", "Floating point overflow"},
    };
    for (const Case& c : cases) {
        ManualFile numbers(Write(c.bytes), &separator_);
        try {
            numbers.Draw(true);
            ADD_FAILURE() << "no error for " << c.bytes;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST_F(NumbersFile, EncodingIsDecidedOverTheWholeFileAcrossReadBlocks)
{
    // A two-byte character across the first 64 KiB block boundary keeps the file UTF-8; a
    // byte that is not UTF-8 at the very end makes all of it code page 1251.
    std::string bytes(65535, '\n');
    bytes += "б";
    {
        ManualFile numbers(Write(bytes), &separator_);
        EXPECT_TRUE(numbers.IsUtf8());
    }
    {
        ManualFile numbers(Write(bytes + "\n\xE0"), &separator_);
        EXPECT_FALSE(numbers.IsUtf8());
        for (int i = 0; i < 65535; ++i)
            ASSERT_EQ(numbers.Draw(true), 1.0);
        try {
            numbers.Draw(true);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "'Р±' is not a valid floating point value");
        }
    }
    // Whole blocks of ASCII are passed without a character check; what follows them still is.
    const std::string ascii(2 * 65536, '\n');
    EXPECT_TRUE(ManualFile(Write(ascii + "б"), &separator_).IsUtf8());
    EXPECT_FALSE(ManualFile(Write(ascii + "\xE0"), &separator_).IsUtf8());
    EXPECT_FALSE(ManualFile(Write(ascii + "\xD0"), &separator_).IsUtf8());
    EXPECT_FALSE(ManualFile(Write(ascii + "\x80" + ascii), &separator_).IsUtf8());
}

TEST_F(NumbersFile, AFileThatCannotBeReadIsRefusedAtOnce)
{
    try {
        ManualFile numbers("/tmp", &separator_);
        ADD_FAILURE() << "no error";
    } catch (const ManualFileError& error) {
        EXPECT_STREQ(error.what(), "cannot read '/tmp': Is a directory");
    }
}

// Standard input redirected from a file can be read ahead, but not before the run begins: a
// run refused by its checks leaves the file's position where it was.
TEST_F(NumbersFile, StandardInputFromAFileIsNotReadBeforeTheRun)
{
    const int file = open(Write("0,5\n0,25\n").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(file, STDIN_FILENO), STDIN_FILENO);
    {
        ManualFile numbers("-", &separator_);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time for a reading
        EXPECT_EQ(lseek(STDIN_FILENO, 0, SEEK_CUR), 0);
        numbers.BeginRun();
        EXPECT_EQ(numbers.Draw(true), 0.5);
        EXPECT_EQ(numbers.Draw(true), 0.25);
        EXPECT_EQ(numbers.Draw(true), std::nullopt);
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(file);
}

TEST_F(NumbersFile, MissingFileIsRefusedWithItsName)
{
    try {
        ManualFile numbers("/nonexistent/numbers.txt", &separator_);
        ADD_FAILURE() << "no error";
    } catch (const ManualFileError& error) {
        EXPECT_STREQ(error.what(),
                     "cannot open '/nonexistent/numbers.txt': No such file or directory");
    }
}

// What each draw hands over, as a text: the number, the error's message, or the end.
std::vector<std::string> Drawn(ManualFile& numbers, std::size_t most = 100000)
{
    std::vector<std::string> drawn;
    for (std::size_t i = 0; i < most; ++i) {
        try {
            const std::optional<double> number = numbers.Draw(true);
            if (!number) {
                drawn.push_back("end");
                break;
            }
            drawn.push_back(std::to_string(*number));
        } catch (const std::exception& error) {
            drawn.push_back(error.what());
        }
    }
    return drawn;
}

// A pipe whose bytes a thread writes in pieces of the given size, then closes (unless asked to
// keep it open); the reading end is opened by name, as smo-cli opens its --manual file.
class FedPipe {
public:
    FedPipe(std::string bytes, std::size_t piece, bool keepOpen = false)
    {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        read_ = ends[0];
        write_ = ends[1];
        writer_ = std::thread([this, bytes = std::move(bytes), piece, keepOpen] {
            for (std::size_t at = 0; at < bytes.size(); at += piece) {
                const std::size_t count = std::min(piece, bytes.size() - at);
                if (write(write_, bytes.data() + at, count) != static_cast<ssize_t>(count))
                    break;
            }
            if (!keepOpen)
                CloseWriting();
        });
    }
    ~FedPipe()
    {
        WaitForWriter();
        CloseWriting();
        close(read_);
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(read_); }
    // The writer is done: the stream ends.
    void CloseWriting()
    {
        if (const int end = write_.exchange(-1); end >= 0)
            close(end);
    }
    void WaitForWriter()
    {
        if (writer_.joinable())
            writer_.join();
    }

private:
    int read_ = -1;
    std::atomic<int> write_{-1};
    std::thread writer_;
};

struct StreamCase {
    const char* name;
    std::string bytes;
};

const StreamCase kStreamCases[] = {
    {"Ascii", "0,5\n\n0,25\r\nabc\n1E400\n0,75"},
    {"Utf8Early", "0,5\nб\n0,25\n"},
    {"Utf8WithByteOrderMark",
     "\xEF\xBB\xBF"
     "0,5\n\xD0\xB1\n0,25\n"},
    // The line before the invalid byte is read as code page 1251 too: "Р±", not "б".
    {"Cp1251DecidedLate", "0,5\nб\n" + std::string(3 * 65536, '\n') + "0,25\n\xE0\n"},
    {"ByteOrderMarkThenCp1251",
     "\xEF\xBB\xBF"
     "0,5\n\xE0\n"},
    {"InvalidAfterNulIgnored", "б\n0,5\n\0\xE0"s},
    {"NulBeforeAnything", "0,5\n\0б"s},
    {"TruncatedAtTheEnd", "0,5\n\xD0"},
    {"OverlongUtf8CutByCharacters", "0,5\n" + std::string(5000, 'x') + "б" + "\n0,25\n"},
    {"OverlongCp1251CutByBytes", std::string(4094, '1') + "\xE0\xE1\n0,25\n"},
    {"Empty", ""},
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class StreamedInput : public ::testing::TestWithParam<StreamCase> {};

// A stream read once, deciding its encoding as it goes, hands over exactly what the same bytes
// in a file do, where the whole file decides; in pieces of every size.
TEST_P(StreamedInput, HandsOverWhatTheSameFileDoes)
{
    const StreamCase& c = GetParam();
    const char separator = ',';
    const std::string path = ::testing::TempDir() + "smo-cli-stream-" + c.name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    ManualFile file(path, &separator);
    const std::vector<std::string> expected = Drawn(file);
    for (const std::size_t piece : {1, 3, 4096, 1 << 20}) {
        FedPipe fed(c.bytes, piece);
        ManualFile stream(fed.Path(), &separator);
        stream.BeginRun();
        EXPECT_EQ(Drawn(stream), expected) << "pieces of " << piece;
        EXPECT_EQ(stream.IsUtf8(), file.IsUtf8());
    }
}

// What the dialog's list would hand over for each line of the bytes, by the whole-file rule
// of the window's text-file reader, then the end.
std::vector<std::string> HandedByTheList(const std::string& bytes, char separator)
{
    std::vector<std::string> handed;
    for (const std::string& line : SplitLines(bytes, kMaxManualLineCharacters)) {
        try {
            handed.push_back(std::to_string(StrToFloat(line.empty() ? "1" : line, separator)));
        } catch (const Exception& error) {
            handed.push_back(error.Message());
        }
    }
    handed.push_back("end");
    return handed;
}

struct LateCase {
    const char* name;
    std::string bytes;
};

// Lines of ASCII well past the first read block and the batches of lines read ahead.
const std::string kAsciiLines = [] {
    std::string lines;
    for (int i = 0; i < 20000; ++i)
        lines += "0," + std::to_string(i % 97) + "\n";
    return lines;
}();
// So many bytes that the next one is the first of the line reader's second block.
std::string ToBlockEnd(std::size_t before) { return std::string(65536 - before - 1, '0') + "\n"; }

const LateCase kLateCases[] = {
    {"Utf8AfterManyAsciiLines", kAsciiLines + "\xD0\xB1\n0,5\n"},
    {"Cp1251AfterManyAsciiLines", kAsciiLines + "\xE0\n0,5\n"},
    // The first byte that is not ASCII is UTF-8; one far after it is not: all is code page 1251.
    {"InvalidFarAfterTheFirst", kAsciiLines + "\xD0\xB1\n" + kAsciiLines + "\xE0\n"},
    {"TruncatedAtTheEnd", kAsciiLines + "\xD0\xB1\n0,5\n\xD0"},
    // The first byte that is not ASCII is the last of the first block, or the first of the
    // second; a character across the boundary.
    {"Utf8AcrossTheBlockBoundary", ToBlockEnd(0) + "\xD0\xB1\n"},
    {"Cp1251AtTheBlockEnd", ToBlockEnd(1) + "\xE0\n0,5\n"},
    {"Cp1251AtTheNextBlocksStart", ToBlockEnd(0) + "\xE0\n0,5\n"},
    {"LineAcrossTheBlockBoundary", ToBlockEnd(3) + "0,5\xD0\xB1"
                                                   "0,25\n"},
    {"ByteOrderMarkThenUtf8", "\xEF\xBB\xBF" + kAsciiLines + "\xD0\xB1\n"},
    {"ByteOrderMarkThenCp1251", "\xEF\xBB\xBF" + kAsciiLines + "\xE0\n"},
    {"ByteOrderMarkAlone", "\xEF\xBB\xBF"},
    {"ByteOrderMarkCut", "\xEF\xBB"},
    {"NulBeforeTheFirstNotAscii", kAsciiLines + "0,5\0\xE0\n"s},
    {"NulAfterTheFirstNotAscii", kAsciiLines + "\xD0\xB1\n\0\xE0\n"s},
    {"InvalidBeforeANul", kAsciiLines + "\xE0\n\0\xD0\xB1"s},
    {"OverlongUtf8LineLate", kAsciiLines + std::string(5000, '1') + "\xD0\xB1\n0,5\n"},
    {"OverlongCp1251LineLate", kAsciiLines + std::string(4094, '1') + "\xE0\xE1\n0,5\n"},
};

void PrintTo(const LateCase& c, std::ostream* out) { *out << c.name; }

class LateEncoding : public ::testing::TestWithParam<LateCase> {};

// A file's encoding is decided at its first byte that is not ASCII, however far down it is;
// every line hands over what the dialog's list gives for the whole file, and IsUtf8 tells the
// whole file's encoding before the reading has got there and after.
TEST_P(LateEncoding, HandsOverWhatTheWholeFileRuleGives)
{
    const LateCase& c = GetParam();
    const char separator = ',';
    const std::string path = ::testing::TempDir() + "smo-cli-late-" + c.name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    const bool utf8 = IsValidUtf8(c.bytes.substr(0, c.bytes.find('\0')));
    {
        ManualFile numbers(path, &separator);
        EXPECT_EQ(numbers.IsUtf8(), utf8);
        EXPECT_EQ(Drawn(numbers), HandedByTheList(c.bytes, separator));
        EXPECT_EQ(numbers.IsUtf8(), utf8);
    }
    {
        ManualFile numbers(path, &separator);
        EXPECT_EQ(Drawn(numbers), HandedByTheList(c.bytes, separator));
        EXPECT_EQ(numbers.IsUtf8(), utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(ManualFile, LateEncoding, ::testing::ValuesIn(kLateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line's text is kept beside its number to be converted again at its draw, over several
// batches, short texts and texts long enough to need more room than a batch begins with; each
// draw after the separator changes shows its own line's text.
TEST(LinesReadAhead, TextsOfEveryLengthAreConvertedAgainAtTheirDraw)
{
    for (const std::size_t length :
         {std::size_t{1}, std::size_t{22}, std::size_t{23}, std::size_t{24}, std::size_t{300}}) {
        std::vector<std::string> lines;
        std::string bytes;
        for (int i = 0; i < 20000; ++i) {
            std::string digits = std::to_string(i);
            std::string line = length == 1
                                   ? std::to_string(i % 10)
                                   : "0," + std::string(length - 2 - digits.size(), '0') + digits;
            bytes += line + "\n";
            lines.push_back(std::move(line));
        }
        const std::string path = ::testing::TempDir() + "smo-cli-texts-" + std::to_string(length);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        char separator = ',';
        ManualFile numbers(path, &separator);
        ASSERT_EQ(numbers.Draw(true), StrToFloat(lines[0], ','));
        separator = '.';
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::string expected;
            try {
                expected = std::to_string(StrToFloat(lines[i], separator));
            } catch (const Exception& error) {
                expected = error.Message();
            }
            std::string drawn;
            try {
                drawn = std::to_string(*numbers.Draw(true));
            } catch (const Exception& error) {
                drawn = error.Message();
            }
            ASSERT_EQ(drawn, expected) << "length " << length << ", line " << i;
            if (i == lines.size() / 2)
                separator = ',';  // and back: the lines read with it hold their numbers
        }
        EXPECT_EQ(numbers.Draw(true), std::nullopt);
    }
}

// Lines that did not convert when read convert at their draw with the separator then in force,
// short and long alike.
TEST(LinesReadAhead, ALineThatDidNotConvertWhenReadConvertsWithTheNewSeparator)
{
    const std::string short23 = "0." + std::string(19, '0') + "25";
    const std::string long24 = "0." + std::string(20, '0') + "25";
    const std::string path = ::testing::TempDir() + "smo-cli-texts-point";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "0,5\n"
                                                            << short23 << "\n"
                                                            << long24 << "\nNAN\n"
                                                            << short23 << "\n";
    char separator = ',';
    ManualFile numbers(path, &separator);
    EXPECT_EQ(numbers.Draw(true), 0.5);
    separator = '.';
    EXPECT_EQ(numbers.Draw(true), StrToFloat(short23, '.'));
    EXPECT_EQ(numbers.Draw(true), StrToFloat(long24, '.'));
    separator = ',';
    EXPECT_EQ(Drawn(numbers), (std::vector<std::string>{
                                  "'NAN' is not a valid floating point value",
                                  "'" + short23 + "' is not a valid floating point value", "end"}));
}

INSTANTIATE_TEST_SUITE_P(ManualFile, StreamedInput, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The lines before the first byte that is not ASCII are handed over while the stream is still
// open; the line with that byte waits until the encoding is known, here at the stream's end.
TEST(StreamedInput, LinesGoOutBeforeTheStreamEnds)
{
    const char separator = ',';
    FedPipe fed("0,5\n0,25\n\xE0\n", 1 << 20, true);
    ManualFile stream(fed.Path(), &separator);
    EXPECT_EQ(stream.Draw(true), 0.5);
    EXPECT_EQ(stream.Draw(true), 0.25);
    fed.WaitForWriter();
    fed.CloseWriting();
    EXPECT_EQ(Drawn(stream),
              (std::vector<std::string>{"'а' is not a valid floating point value", "end"}));
}

// A stream that stays open with nothing more to tell (a terminal, a writer that waits): the
// numbers are done with while the reading waits for it, and their end does not wait with it,
// whether the reading waits for more lines or for the encoding of a line it holds back.
TEST(StreamedInput, AStreamThatFallsSilentDoesNotHoldUpTheEnd)
{
    const char separator = ',';
    for (const std::string bytes : {"0,5\n0,25\n", "0,5\n0,25\n\xD0\xB1\n"}) {
        FedPipe fed(bytes, 1 << 20, true);
        {
            ManualFile stream(fed.Path(), &separator);
            EXPECT_EQ(stream.Draw(true), 0.5);
            EXPECT_EQ(stream.Draw(true), 0.25);
        }
        fed.WaitForWriter();
    }
}

// An endless stream (as `yes 0,5`): the draws go on without its end, and the reader, left
// waiting for more, is stopped when the numbers are done with.
TEST(StreamedInput, AnEndlessStreamIsNeverWaitedFor)
{
    const char separator = ',';
    // The writer learns that the reader is gone from its failing write, not from a signal.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::atomic<bool> done{false};
    std::thread yes([&] {
        const std::string lines = "0,5\n0,5\n0,5\n0,5\n";
        while (!done && write(ends[1], lines.data(), lines.size()) > 0) {
        }
    });
    {
        ManualFile stream("/proc/self/fd/" + std::to_string(ends[0]), &separator);
        stream.BeginRun();
        for (int i = 0; i < 100000; ++i)
            ASSERT_EQ(stream.Draw(true), 0.5);
    }
    done = true;
    close(ends[0]);  // the writer's next write fails: the pipe has no reader
    yes.join();
    close(ends[1]);
    std::signal(SIGPIPE, previous);
}

// `yes б`: valid UTF-8 that never ends leaves the encoding unknown for ever; the bytes held
// back are bounded, and the draw fails with the reason instead of the memory running out.
TEST(StreamedInput, AnEndlessStreamOfUtf8FailsWhenTooMuchIsHeldBack)
{
    const char separator = ',';
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread yes([&] {
        std::string lines;
        for (int i = 0; i < 4096; ++i)
            lines += "б\n";
        // An empty line first: OK on an empty field, before anything is held back.
        if (write(ends[1], "\n", 1) != 1)
            return;
        while (write(ends[1], lines.data(), lines.size()) > 0) {
        }
    });
    {
        ManualFile stream("/proc/self/fd/" + std::to_string(ends[0]), &separator);
        EXPECT_EQ(stream.Draw(true), 1.0);
        try {
            stream.Draw(true);
            ADD_FAILURE() << "no error";
        } catch (const ManualFileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "cannot read '/proc/self/fd/" + std::to_string(ends[0]) +
                          "': its encoding is still not known 256 MiB after its first byte that "
                          "is not ASCII");
        }
    }
    close(ends[0]);
    yes.join();
    close(ends[1]);
    std::signal(SIGPIPE, previous);
}

// A figure of the process from /proc/self/status, in KiB ("VmRSS", "VmHWM"); -1 when not told.
long StatusKiB(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(name + ":"))
            return std::stol(line.substr(name.size() + 1));
    return -1;
}

// `yes б` with a small bound, in a process of its own: the bytes held back take their own
// memory and a block or so, not twice the bound, as a text growing by doubling would while it
// is copied into its new room. Exits with 1 when a check fails.
void HoldBackAnEndlessStreamOfUtf8()
{
    constexpr std::size_t kBound = std::size_t{64} << 20;
    const char separator = ',';
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (pipe(ends) != 0)
        std::exit(2);
    std::thread yes([&] {
        std::string lines;
        for (int i = 0; i < 4096; ++i)
            lines += "б\n";
        while (write(ends[1], lines.data(), lines.size()) > 0) {
        }
    });
    {
        ManualFile stream("/proc/self/fd/" + std::to_string(ends[0]), &separator, kBound);
        // The peak is counted from here on.
        const bool reset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
        const long before = StatusKiB("VmRSS");
        try {
            stream.Draw(true);
            ADD_FAILURE() << "no error";
        } catch (const ManualFileError& error) {
            EXPECT_NE(std::string(error.what()).find("still not known 64 MiB after"),
                      std::string::npos)
                << error.what();
        }
        const long peak = StatusKiB("VmHWM");
        if (reset && before > 0 && peak > 0) {
            constexpr long kBoundKiB = static_cast<long>(kBound >> 10);
            EXPECT_GE(peak - before, kBoundKiB / 2);  // held, so resident
            EXPECT_LT(peak - before, kBoundKiB + 8 * 1024);
        }
    }
    close(ends[0]);
    yes.join();
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(StreamedInput, WhatIsHeldBackTakesNoMoreMemoryThanItsBound)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own memory is resident too";
#endif
    // Started afresh, so that no memory that earlier tests gave back is taken again unseen.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HoldBackAnEndlessStreamOfUtf8(), ::testing::ExitedWithCode(0), "");
}

// Lines of 8 KiB read ahead, in a process of its own: the batches ahead of the draws hold a
// few hundred kilobytes each, not thousands of such lines. Exits with 1 when a check fails.
void ReadLongLinesAhead(const std::string& path)
{
    const char separator = ',';
    {
        const std::string line = "0," + std::string(8190, '1') + "\n";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 8192; ++i)
            file << line;
    }
    ManualFile numbers(path, &separator);
    const bool reset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
    const long before = StatusKiB("VmRSS");
    for (int i = 0; i < 8192; ++i)
        if (numbers.Draw(true) != 0.1111111111111111)
            std::exit(1);
    const long peak = StatusKiB("VmHWM");
    if (reset && before > 0 && peak > 0) {
        EXPECT_LT(peak - before, 16 * 1024);
    }
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(LinesReadAhead, LongLinesDoNotMakeTheBatchesLarge)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own memory is resident too";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = ::testing::TempDir() + "smo-cli-long-lines";
    EXPECT_EXIT(ReadLongLinesAhead(path), ::testing::ExitedWithCode(0), "");
    std::filesystem::remove(path);
}

// The whole-stream rule, streamed: a byte that is not UTF-8 far down the stream makes the lines
// before it, held back until then, code page 1251.
TEST(StreamedInput, AnInvalidByteLateMakesTheEarlierLinesCp1251)
{
    const char separator = ',';
    FedPipe fed("б\n" + std::string(200000, '\n') + "\xE0\n", 4096);
    ManualFile stream(fed.Path(), &separator);
    const std::vector<std::string> drawn = Drawn(stream, 1);
    EXPECT_EQ(drawn, std::vector<std::string>{"'Р±' is not a valid floating point value"});
    EXPECT_FALSE(stream.IsUtf8());
}

}  // namespace
