// A file that lives in memory only, with a path that opens it like any other file: the
// readers under test open files by name.
#pragma once

#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes) : fd_(memfd_create("smo-fuzz", 0))
    {
        for (std::size_t written = 0; fd_ >= 0 && written < bytes.size();) {
            const ssize_t got = write(fd_, bytes.data() + written, bytes.size() - written);
            if (got <= 0)
                break;
            written += static_cast<std::size_t>(got);
        }
    }
    ~MemoryFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};
