// A stream of lines over a source of bytes: blocks read as the lines need them, a byte-order
// mark dropped, overlong lines cut and the rest of them dropped as it comes.
#include "LineSplitter.h"

#include <algorithm>

#include "Cp1251.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kMaxUtf8CharacterBytes = 4;

}  // namespace

LineStream::LineStream(ReadSome read, std::size_t maxLineCharacters, std::size_t blockBytes)
    : read_(std::move(read)),
      maxLineCharacters_(maxLineCharacters),
      // Room for the head of an overlong line (four bytes a character at most) and the start
      // of the character after it, which tells that the line goes on.
      buffer_(std::max(blockBytes, kMaxUtf8CharacterBytes * maxLineCharacters + 2))
{
}

// Moves the bytes not yet handed out to the front and reads after them; false at the end.
bool LineStream::Fill()
{
    if (eof_)
        return false;
    if (begin_ > 0) {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t got = read_(buffer_.data() + end_, buffer_.size() - end_);
    end_ += got;
    eof_ = got == 0;
    return !eof_;
}

// Waits for no more bytes than can still be the mark; its first byte is not ASCII, so by the
// time it is here a source that decides the encoding as it goes has told it.
void LineStream::DropByteOrderMark()
{
    const auto start = [&] {
        return std::string_view(buffer_.data() + begin_,
                                std::min(end_ - begin_, kUtf8ByteOrderMark.size()));
    };
    while (end_ - begin_ < kUtf8ByteOrderMark.size() && kUtf8ByteOrderMark.starts_with(start()) &&
           Fill()) {
    }
    if (utf8_ && start() == kUtf8ByteOrderMark)
        begin_ += kUtf8ByteOrderMark.size();
}

std::size_t LineStream::CutLongLine(std::string_view line) const
{
    return utf8_ ? Utf8PrefixBytes(line, maxLineCharacters_) : maxLineCharacters_;
}

bool LineStream::NextInLoop(std::string_view& line)
{
    if (!started_) {
        started_ = true;
        DropByteOrderMark();
    }
    for (;;) {
        std::size_t at = begin_;
        const std::optional<std::string_view> found =
            splitter_.Next({buffer_.data(), end_}, at, !eof_, searched_);
        begin_ = at;
        searched_ = 0;
        if (found) {
            if (dropping_) {
                dropping_ = false;  // the rest of a line whose head went out
                continue;
            }
            line = found->substr(0, CutLength(*found));
            return true;
        }
        if (splitter_.Ended())
            return false;
        // No line end in the bytes read: the head of a line stands from begin_ on.
        const std::string_view head(buffer_.data() + begin_, end_ - begin_);
        if (dropping_) {
            begin_ = end_;
        } else if (const std::size_t cut = CutLength(head); cut < head.size()) {
            // Out now; the rest of the line is dropped as it comes.
            dropping_ = true;
            begin_ = end_;
            line = head.substr(0, cut);
            return true;
        } else {
            searched_ = head.size();
        }
        Fill();
    }
}
