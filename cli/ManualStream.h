// The bytes of smo-cli's --manual file or stream, the encoding they are read in, and their
// lines.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "LineSplitter.h"

// The lines of a file or stream, and the gate between its bytes and the lines that decides
// the encoding. Up to the first byte that is not ASCII the bytes go to the lines as they are
// read. From that byte on they wait, and when the lines ask for them the encoding is decided:
// a file is looked through from there, a stream is read on and held back until the first
// sequence that is not UTF-8 makes all of it code page 1251, or the end of its text (its end,
// or a NUL) without one makes it UTF-8. So the lines are those the whole-file rule gives, a
// file of ASCII is read once, and a run that ends early reads a stream no further than it
// needs. What a stream holds back is bounded: an endless stream of valid UTF-8 (`yes б`) ends
// in an error, not in the exhaustion of memory.
class ManualStream {
public:
    // "-" is standard input. Throws ManualFileError when the file cannot be opened, or cannot
    // be read at all (a directory). A stream is not read here.
    ManualStream(const std::string& path, std::size_t mostHeldBytes);
    ~ManualStream();
    ManualStream(const ManualStream&) = delete;
    ManualStream& operator=(const ManualStream&) = delete;

    // The next line's raw bytes, valid until the next call; false at the end. Throws
    // ManualFileError when the bytes cannot be read.
    bool NextLine(std::string_view& line) { return lines_.Next(line); }
    // The short lines of ASCII that come next, each as a word of eight bytes, to take(word,
    // size) until it returns false (LineStream::TakeShortLines); any other is NextLine's.
    template <class Take>
    void TakeShortLines(Take take)
    {
        lines_.TakeShortLines(take);
    }
    // Known by the time a line that is not ASCII is handed out.
    bool Utf8() const { return utf8_; }
    // The whole text's: a file whose reading has not decided yet is looked through here.
    bool IsUtf8() const;

    // For a reading on a thread of its own: what it does before it waits for a stream, and
    // whether a wait can be ended by Stop, which ends the stream there.
    void SetBeforeWaiting(std::function<void()> beforeWaiting);
    bool CanStop() const { return seekable_ || stopEvent_ >= 0; }
    void Stop();

private:
    std::size_t Read(char* into, std::size_t most);
    std::size_t Receive(char* into, std::size_t most);
    bool WaitForStream();
    void Decide();
    std::string& HoldBlock();
    void Tell(bool utf8);

    int descriptor_ = -1;
    bool owned_ = false;
    bool seekable_ = false;  // a file, which can be read twice; else a stream
    off_t start_ = 0;        // where a file's text begins
    off_t offset_ = 0;       // of the next byte read from a file
    int stopEvent_ = -1;     // for a stream; -1 for a file, or when the system gave none
    std::string name_;
    std::size_t mostHeldBytes_;
    // Told by the reading, which may run on a thread of its own, to IsUtf8 on the run's.
    std::atomic<bool> known_{false};
    std::atomic<bool> utf8_{true};
    std::deque<std::string> held_;  // from the first byte that is not ASCII, until handed out
    std::size_t heldAt_ = 0;        // in held_.front()
    std::size_t heldBytes_ = 0;     // held while the encoding was not known
    off_t firstNotAscii_ = 0;       // in a file
    std::function<void()> beforeWaiting_;
    LineStream lines_;
};
