#include "DataLogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace pravolix {

DataLogFile::~DataLogFile() {
    if (descriptor_ >= 0) ::close(release());
}

void DataLogFile::opened(int descriptor, long long size) {
    descriptor_ = descriptor;
    size_ = size;
    synced_ = sync_->watch(descriptor);
    if (size > 0) return;
    // A new file's name must reach the disk too, or a power cut takes the whole file.
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    const int folderDescriptor =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0) return;
    sync_->closed(sync_->watch(folderDescriptor));
    ::close(folderDescriptor);
}

// Gives up the lock at once, so a new log of the same name can be made while
// the sync thread still holds its copy of the file for the last sync.
int DataLogFile::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    ::flock(descriptor, LOCK_UN);
    sync_->closed(synced_);
    synced_.reset();
    return descriptor;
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
    opened(descriptor, end);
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
    opened(descriptor, 0);
}

void DataLogFile::write(std::string_view bytes, bool syncNow) {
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
    sync_->written(synced_, syncNow);
}

void DataLogFile::truncate(long long size) {
    if (::ftruncate(descriptor_, size) != 0 || ::lseek(descriptor_, size, SEEK_SET) < 0)
        fail("write to", errno);
    size_ = size;
    sync_->written(synced_, true);
}

void DataLogFile::close() {
    if (descriptor_ < 0) return;
    if (::close(release()) != 0) fail("close", errno);
}

}  // namespace pravolix
