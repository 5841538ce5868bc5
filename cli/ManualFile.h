// Numbers by hand from a file: each line is the text of the number field at one press of OK,
// the end of the file is the user closing the dialog. The file is streamed, never held whole.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "Random.h"

class ManualStream;

// The longest line taken whole, in characters: the dialog's list holds at most 4095
// characters an entry, and a longer line is cut there, as the list cuts it.
inline constexpr std::size_t kMaxManualLineCharacters = 4095;

// The most bytes of a stream held back while its encoding is not known.
inline constexpr std::size_t kMostHeldBytes = std::size_t{256} << 20;

// A file that could not be opened or read to its end.
class ManualFileError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The number source of smo-cli's --manual: one line per number, by the line rules of the
// program's text files; valid UTF-8 taken as such, anything else as code page 1251. The lines
// before the first byte that is not ASCII read the same either way, so the encoding is decided
// there: a file is looked through from that byte to the end of its text, a stream (standard
// input, a pipe) is held back from it until its encoding is known. The lines are read and
// converted on a thread of their own, a few thousand ahead of the draws.
class ManualFile : public NumberSource {
public:
    // "-" is standard input. Throws ManualFileError when the file cannot be opened or read.
    // mostHeldBytes bounds what a stream holds back.
    ManualFile(const std::string& path, const char* decimalSeparator,
               std::size_t mostHeldBytes = kMostHeldBytes);
    ~ManualFile() override;
    ManualFile(const ManualFile&) = delete;
    ManualFile& operator=(const ManualFile&) = delete;

    // Whether the text is UTF-8. A file whose reading has not decided yet is looked through
    // here (throws ManualFileError when it cannot be read); a stream tells it once its lines
    // have passed its first byte that is not ASCII.
    bool IsUtf8() const;

    // Nothing is read before the run begins (here, or at the first draw): a run refused by its
    // checks leaves standard input unread.
    void BeginRun() override;
    // The next line converted with StrToFloat at the separator in force; an empty line is OK on
    // an empty field, which hands over "1"; the end of the file closes the dialog. A line that
    // does not convert, or a failure to read, is thrown at the draw of that line; a failure to
    // read again at every later draw.
    GivenNumber Draw(bool showDialog) override;

private:
    class ReadAhead;
    GivenNumber DrawHere();
    std::unique_ptr<ManualStream> source_;
    std::unique_ptr<ReadAhead> ahead_;  // when the system gives a thread
    std::exception_ptr failure_;        // of the reading at the draws
    bool begun_ = false;
    const char* decimalSeparator_;
};
