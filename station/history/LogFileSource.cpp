/*
 * Hands a file's bytes to the log reader through a callback, up to a limit, and finds sizes
 * without reading a file whole. A successful open() comes before source(). The callback holds
 * `this` and shares its file position and left_, so the object must outlive it and a second
 * source() goes on where the first stopped.
 */
#include "LogFileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace pravolix {

bool LogFileSource::open(const std::string& path, std::uint64_t limit) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT) return false;
        throw std::runtime_error("cannot be opened: " + std::string(std::strerror(errno)));
    }
    struct stat found {};
    if (::fstat(fd_, &found) == 0) size_ = static_cast<std::uint64_t>(found.st_size);
    size_ = std::min(size_, limit);
    left_ = limit;
    // Read once, front to back.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

LogFileSource::~LogFileSource() {
    if (fd_ >= 0) ::close(fd_);
}

LogSource LogFileSource::source() {
    return [this](char* into, std::size_t room) -> std::size_t {
        for (;;) {
            // Once left_ is 0 the read asks for no bytes and returns 0, just like a file's end. A
            // limit of 100 with room for 64 gives 64, 36, then 0.
            const ssize_t got = ::read(fd_, into, std::min<std::uint64_t>(room, left_));
            if (got >= 0) {
                left_ -= static_cast<std::uint64_t>(got);
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR)
                throw std::runtime_error("cannot be read: " + std::string(std::strerror(errno)));
        }
    };
}

std::uint64_t wholeLinesSize(const std::string& path) {
    LogFileSource file;
    if (!file.open(path)) return 0;
    // A line is short: its end is near the file's end, or the file ends in no line.
    constexpr std::uint64_t kLook = 4096;
    const std::uint64_t from = file.size_ > kLook ? file.size_ - kLook : 0;
    std::string tail(file.size_ - from, '\0');
    const ssize_t got = ::pread(file.fd_, tail.data(), tail.size(), static_cast<off_t>(from));
    if (got < 0) throw std::runtime_error("cannot be read: " + std::string(std::strerror(errno)));
    tail.resize(static_cast<std::size_t>(got));
    const std::size_t lineEnd = tail.rfind('\n');
    // For 5000 bytes `from` is 904; a last line end at 4000 in the tail gives 4905. Without one, a
    // longer file counts in full and one of up to 4096 bytes as 0.
    return lineEnd == std::string::npos ? (from > 0 ? file.size_ : 0) : from + lineEnd + 1;
}

std::uint64_t fileSize(const std::string& path) {
    struct stat found {};
    return ::stat(path.c_str(), &found) == 0 ? static_cast<std::uint64_t>(found.st_size) : 0;
}

}  // namespace pravolix
