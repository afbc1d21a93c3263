#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "LogSync.h"

namespace pravolix {

// The open data log. Each write reaches the operating system before it
// returns, so a crash loses nothing already written; `LogSync` puts it on the
// disk within a second, and at once when asked, without this thread waiting.
// A write that fails is rolled back so the file never holds half a record.
// While open the file is locked against a second writer; readers are not
// kept out.
class DataLogFile {
public:
    explicit DataLogFile(std::shared_ptr<LogSync> sync = LogSync::shared())
        : sync_(std::move(sync)) {}
    ~DataLogFile();
    DataLogFile(const DataLogFile&) = delete;
    DataLogFile& operator=(const DataLogFile&) = delete;

    // Creates the file, emptying one of the same name. Raises with the
    // operating system's reason.
    void create(const std::string& path);
    // Opens the file to add to its end, creating it when missing; returns
    // its size before this open. Raises as `create` does.
    long long append(const std::string& path);
    // `syncNow`: the bytes matter at once (a change of state), not within the second.
    void write(std::string_view bytes, bool syncNow = false);
    // Takes back what was written after `size` (bytes a power cut left half
    // written); raises as `write` does.
    void truncate(long long size);
    // The file's last sync runs on the sync thread.
    void close();
    bool isOpen() const { return descriptor_ >= 0; }

private:
    int openLocked(const std::string& path);
    void opened(int descriptor, long long size);
    int release();
    [[noreturn]] void fail(const char* action, int error) const;

    std::shared_ptr<LogSync> sync_;
    std::shared_ptr<LogSync::File> synced_;
    int descriptor_ = -1;
    std::string path_;
    long long size_ = 0;
};

}  // namespace pravolix
