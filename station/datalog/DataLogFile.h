#pragma once

#include <string>
#include <string_view>

namespace pravolix {

// The open data log. Each write reaches the operating system before it
// returns, so a crash loses nothing already written; a write that fails is
// rolled back so the file never holds half a record. While open the file is
// locked against a second writer; readers are not kept out.
class DataLogFile {
public:
    DataLogFile() = default;
    ~DataLogFile();
    DataLogFile(const DataLogFile&) = delete;
    DataLogFile& operator=(const DataLogFile&) = delete;

    // Creates the file, emptying one of the same name. Raises with the
    // operating system's reason.
    void create(const std::string& path);
    // Opens the file to add to its end, creating it when missing; returns
    // its size before this open. Raises as `create` does.
    long long append(const std::string& path);
    void write(std::string_view bytes);
    void close();
    bool isOpen() const { return descriptor_ >= 0; }

private:
    int openLocked(const std::string& path);
    [[noreturn]] void fail(const char* action, int error) const;

    int descriptor_ = -1;
    std::string path_;
    long long size_ = 0;
};

}  // namespace pravolix
