// Numbers by hand from a file: each line is the text of the number field at one press of OK,
// the end of the file is the user closing the dialog. The file is streamed, never held whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Random.h"

// The longest line taken whole, in characters: the dialog's list holds at most 4095
// characters an entry, and a longer line is cut there, as the list cuts it.
inline constexpr std::size_t kMaxManualLineCharacters = 4095;

// A file that could not be opened or read to its end.
class ManualFileError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The lines of a stream by the rules of the program's text files: a line ends at CR, at LF or
// at CR LF; a NUL byte ends the text; a final line end adds no empty line; a line longer than
// maxLineCharacters is cut there. Bytes are read in large blocks as they are needed, so memory
// stays small whatever the length of the stream.
class LineReader {
public:
    // utf8: the stream is valid UTF-8; a leading byte-order mark is dropped and lines are cut
    // by characters, not bytes.
    LineReader(std::FILE* file, std::size_t maxLineCharacters, bool utf8,
               std::size_t blockBytes = std::size_t{1} << 16);

    // The raw bytes of the next line, valid until the next call; nothing at the end of the
    // text. Throws ManualFileError when the stream cannot be read.
    std::optional<std::string_view> Next();

private:
    bool Fill();
    void DropByteOrderMark();
    std::size_t CutLength(std::size_t lineBytes) const;

    std::FILE* file_;
    std::size_t maxLineCharacters_;
    bool utf8_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;    // first byte not yet handed out
    std::size_t end_ = 0;      // end of the bytes read
    std::size_t scanned_ = 0;  // bytes after begin_ known to hold no line end
    bool started_ = false;
    bool eof_ = false;
    bool ended_ = false;       // a NUL or the end of the stream has ended the text
    bool skipLf_ = false;      // the last line ended at CR: an LF right after it belongs to it
    bool discarding_ = false;  // the head of an overlong line was handed out; drop the rest
};

// The number source of smo-cli's --manual. The file is read once to learn whether it is valid
// UTF-8 (else it is code page 1251) and then again, line by line, one line per number;
// standard input and other streams that cannot be read twice are copied to a temporary file.
class ManualFile : public NumberSource {
public:
    // "-" is standard input. Throws ManualFileError when the file cannot be opened or read.
    ManualFile(const std::string& path, const char* decimalSeparator);
    ~ManualFile() override;
    ManualFile(const ManualFile&) = delete;
    ManualFile& operator=(const ManualFile&) = delete;

    bool IsUtf8() const { return utf8_; }

    void BeginRun() override {}
    // The next line converted with StrToFloat; an empty line is OK on an empty field, which
    // hands over "1"; the end of the file closes the dialog.
    std::optional<double> Draw(bool showDialog) override;
    // The lines are read and converted a little ahead of their draws; a line that does not
    // convert, or was converted with another separator, is told only when its draw comes.
    std::optional<double> Upcoming(int ahead) const override;

private:
    // A line read ahead of its draw, or what ended the reading there.
    struct AheadLine {
        enum class Kind : std::uint8_t { Line, End, ReadError };
        Kind kind = Kind::Line;
        bool converted = false;  // value holds the line converted with `separator`
        char separator = 0;
        double value = 0;
        std::string text;  // the line's bytes, or the read error's message
    };
    static constexpr std::size_t kLinesAhead = 16;
    static constexpr std::size_t kRingSize = 32;  // a power of two above kLinesAhead

    void ReadAhead();
    double Convert(std::string_view line) const;

    std::string path_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    bool utf8_ = true;
    const char* decimalSeparator_;
    std::unique_ptr<LineReader> lines_;
    std::array<AheadLine, kRingSize> ahead_;
    std::size_t first_ = 0;  // the next draw's line
    std::size_t count_ = 0;
    bool readToTheEnd_ = false;  // the end or a read error is in the ring
};
