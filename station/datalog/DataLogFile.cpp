#include "DataLogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pravolix {

DataLogFile::~DataLogFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void DataLogFile::fail(const char* action, int error) const {
    throw std::runtime_error(std::string("Cannot ") + action + " " + path_ + ": " +
                             std::strerror(error));
}

int DataLogFile::openLocked(const std::string& path) {
    path_ = path;
    // Not O_TRUNC: the lock must be ours before the old contents go.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) fail("create", errno);
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK)
            throw std::runtime_error("Cannot create " + path +
                                     ": the file is in use by another program");
        fail("create", error);
    }
    return descriptor;
}

long long DataLogFile::append(const std::string& path) {
    const int descriptor = openLocked(path);
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    if (end < 0) {
        const int error = errno;
        ::close(descriptor);
        fail("create", error);
    }
    descriptor_ = descriptor;
    size_ = end;
    return end;
}

void DataLogFile::create(const std::string& path) {
    const int descriptor = openLocked(path);
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (regular && ::ftruncate(descriptor, 0) != 0) {
        const int error = errno;
        ::close(descriptor);
        fail("create", error);
    }
    descriptor_ = descriptor;
    size_ = 0;
}

void DataLogFile::write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            // Take back a partial record so the next one starts on a fresh line.
            if (done > 0 && ::ftruncate(descriptor_, size_) == 0)
                ::lseek(descriptor_, size_, SEEK_SET);
            fail("write to", error);
        }
        done += static_cast<std::size_t>(written);
    }
    size_ += static_cast<long long>(bytes.size());
}

void DataLogFile::close() {
    if (descriptor_ < 0) return;
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0) fail("close", errno);
}

}  // namespace pravolix
