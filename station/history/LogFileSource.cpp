#include "LogFileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pravolix {

bool LogFileSource::open(const std::string& path) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT) return false;
        throw std::runtime_error("cannot be opened: " + std::string(std::strerror(errno)));
    }
    struct stat found {};
    if (::fstat(fd_, &found) == 0) size_ = static_cast<std::uint64_t>(found.st_size);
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
            const ssize_t got = ::read(fd_, into, room);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR)
                throw std::runtime_error("cannot be read: " + std::string(std::strerror(errno)));
        }
    };
}

std::uint64_t fileSize(const std::string& path) {
    struct stat found {};
    return ::stat(path.c_str(), &found) == 0 ? static_cast<std::uint64_t>(found.st_size) : 0;
}

}  // namespace pravolix
