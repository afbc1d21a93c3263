#pragma once

#include <cstdint>
#include <string>

#include "DataLogReader.h"

namespace pravolix {

// A log file opened for reading, as a source for the log reader; closed
// when it goes. A failed read raises with the operating system's reason.
class LogFileSource {
public:
    // False when there is no such file; raises when it is there but cannot
    // be opened. At most `limit` bytes are read.
    bool open(const std::string& path, std::uint64_t limit = UINT64_MAX);
    ~LogFileSource();

    std::uint64_t size() const { return size_; }
    LogSource source();

private:
    friend std::uint64_t wholeLinesSize(const std::string& path);

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t left_ = 0;
};

// The size of a file, 0 when it is not there.
std::uint64_t fileSize(const std::string& path);
// The bytes of a file's whole lines, up to its last line end; 0 when it is
// not there or holds none.
std::uint64_t wholeLinesSize(const std::string& path);

}  // namespace pravolix
