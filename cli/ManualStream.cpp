// A --manual file or stream read in blocks, its encoding decided at its first byte that is not
// ASCII: a file looked through with pread from there, a stream held back in blocks.
#include "ManualStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "ManualFile.h"
#include "Utf8Check.h"

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 16;

std::string Describe(const std::string& path)
{
    return path == "-" ? std::string("standard input") : "'" + path + "'";
}

[[noreturn]] void ThrowReadError(const std::string& name, int error)
{
    throw ManualFileError("cannot read " + name + ": " + std::strerror(error));
}

// Whether the text of a file from `offset` on (up to its first NUL) is valid UTF-8; `offset`
// must not split a character. Read with pread, which leaves the file's position, where its
// lines are read, as it is.
bool FileIsUtf8From(int descriptor, off_t offset, const std::string& name)
{
    Utf8Check check;
    std::vector<char> block(kBlockBytes);
    for (;;) {
        const ssize_t got = pread(descriptor, block.data(), block.size(), offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowReadError(name, errno);
        }
        if (got == 0)
            return check.End();
        offset += got;
        const std::string_view bytes(block.data(), static_cast<std::size_t>(got));
        if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
            return check.Add(bytes.substr(0, nul)) && check.End();
        if (!check.Add(bytes))
            return false;
    }
}

}  // namespace

ManualStream::ManualStream(const std::string& path, std::size_t mostHeldBytes)
    : name_(Describe(path)),
      mostHeldBytes_(mostHeldBytes),
      lines_([this](char* into, std::size_t most) { return Read(into, most); },
             kMaxManualLineCharacters)
{
    descriptor_ = STDIN_FILENO;
    if (path != "-") {
        descriptor_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor_ < 0)
            throw ManualFileError("cannot open " + name_ + ": " + std::strerror(errno));
        owned_ = true;
    }
    start_ = offset_ = lseek(descriptor_, 0, SEEK_CUR);
    seekable_ = start_ >= 0;
    if (!seekable_) {
        stopEvent_ = eventfd(0, EFD_CLOEXEC);
        return;
    }
    // A file that cannot be read at all (a directory) is refused now, as it would be by the
    // look through its text that its first byte that is not ASCII will ask for.
    char first;
    ssize_t got;
    do
        got = pread(descriptor_, &first, 1, start_);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int error = errno;
        if (owned_)
            close(descriptor_);
        ThrowReadError(name_, error);
    }
}

ManualStream::~ManualStream()
{
    if (stopEvent_ >= 0)
        close(stopEvent_);
    if (owned_)
        close(descriptor_);
}

bool ManualStream::IsUtf8() const
{
    if (known_ || !seekable_)
        return utf8_;
    return FileIsUtf8From(descriptor_, start_, name_);
}

void ManualStream::SetBeforeWaiting(std::function<void()> beforeWaiting)
{
    beforeWaiting_ = std::move(beforeWaiting);
}

void ManualStream::Stop()
{
    const std::uint64_t one = 1;
    if (stopEvent_ >= 0) [[maybe_unused]]
        const ssize_t written = write(stopEvent_, &one, sizeof one);
}

// The lines' source of bytes.
std::size_t ManualStream::Read(char* into, std::size_t most)
{
    if (!held_.empty()) {
        if (!known_)
            Decide();
        const std::string& front = held_.front();
        const std::size_t count = std::min(most, front.size() - heldAt_);
        std::memcpy(into, front.data() + heldAt_, count);
        heldAt_ += count;
        if (heldAt_ == front.size()) {
            held_.pop_front();
            heldAt_ = 0;
        }
        return count;
    }
    const std::size_t got = Receive(into, most);
    offset_ += static_cast<off_t>(got);
    if (known_)
        return got;
    const std::string_view bytes(into, got);
    const std::size_t first = FindNulOrNotAscii(bytes);
    if (first == got || bytes[first] == '\0') {
        // The end of the text with nothing but ASCII before it: valid UTF-8.
        if (first < got || got == 0)
            Tell(true);
        return got;
    }
    // The ASCII before that byte goes out now, the rest once the encoding is known.
    HoldBlock().assign(bytes.substr(first));
    heldBytes_ = got - first;
    firstNotAscii_ = offset_ - static_cast<off_t>(heldBytes_);
    return first > 0 ? first : Read(into, most);
}

// What the file or stream has, at most `most` bytes; 0 at its end, or once stopped. A
// stream, like a descriptor left non-blocking by the caller, is waited for.
std::size_t ManualStream::Receive(char* into, std::size_t most)
{
    for (bool look = !seekable_;;) {
        if (look && !WaitForStream())
            return 0;
        const ssize_t got = read(descriptor_, into, most);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            look = true;
        else if (errno != EINTR)
            ThrowReadError(name_, errno);
    }
}

// Until the stream has bytes, its end or an error to tell; false when stopped first. When
// it has nothing yet, the reading is told before the wait.
bool ManualStream::WaitForStream()
{
    for (int timeout = 0;; timeout = -1) {
        pollfd ready[2] = {{descriptor_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        const int count = poll(ready, stopEvent_ >= 0 ? 2 : 1, timeout);
        if (count < 0 && errno != EINTR)
            ThrowReadError(name_, errno);
        if (count == 0 && beforeWaiting_)
            beforeWaiting_();
        if (count > 0)
            return stopEvent_ < 0 || ready[1].revents == 0;
    }
}

// The held bytes begin with the first byte that is not ASCII.
void ManualStream::Decide()
{
    if (seekable_) {
        Tell(FileIsUtf8From(descriptor_, firstNotAscii_, name_));
        return;
    }
    Utf8Check check;
    for (std::string_view fresh = held_.front();;) {
        if (const std::size_t nul = fresh.find('\0'); nul != std::string_view::npos) {
            Tell(check.Add(fresh.substr(0, nul)) && check.End());
            return;
        }
        if (!check.Add(fresh)) {
            Tell(false);
            return;
        }
        if (heldBytes_ >= mostHeldBytes_)
            throw ManualFileError("cannot read " + name_ + ": its encoding is still not known " +
                                  std::to_string(mostHeldBytes_ >> 20) +
                                  " MiB after its first byte that is not ASCII");
        std::string& block = held_.back().size() < kBlockBytes ? held_.back() : HoldBlock();
        const std::size_t before = block.size();
        block.resize(before + std::min(kBlockBytes - before, mostHeldBytes_ - heldBytes_));
        std::size_t got = 0;
        try {
            got = Receive(block.data() + before, block.size() - before);
        } catch (...) {
            block.resize(before);
            throw;
        }
        block.resize(before + got);
        heldBytes_ += got;
        if (got == 0) {
            Tell(check.End());
            return;
        }
        fresh = std::string_view(block).substr(before);
    }
}

// A new block at the end of the held bytes, its room taken at once: what is held never
// moves, and takes no more memory than its own bytes and one block.
std::string& ManualStream::HoldBlock()
{
    held_.emplace_back().reserve(kBlockBytes);
    return held_.back();
}

void ManualStream::Tell(bool utf8)
{
    known_ = true;
    utf8_ = utf8;
    lines_.SetUtf8(utf8);
}
