#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "IniFile.h"

using namespace pravolix;

namespace {

struct Key {
    const char* section;
    const char* key;
};

// The program's own names; users and files choose only the values.
constexpr Key kKeys[] = {{"Window", "MFTop"},     {"Window", "MFLeft"}, {"System", "Interval"},
                         {"System", "Separator"}, {"Config", "EMName"}, {"Config", "EMAdd"},
                         {"Mail", "EMUser"},      {"Mail", "EMHost"}};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

const std::string& scratchPath() {
    // tmpfs: each write is synced, which on a disk would make the run crawl.
    static const std::string path = "/dev/shm/pravolix-fuzz-" + std::to_string(::getpid()) + ".ini";
    static const int removeAtExit = std::atexit([] { std::remove(path.c_str()); });
    (void)removeAtExit;
    return path;
}

}  // namespace

// Input: key to write, key to watch, value length, value, then the file as found.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const Key& written = kKeys[data[0] % kKeyCount];
    const Key& watched = kKeys[data[1] % kKeyCount];
    const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::size_t valueSize = rest.empty() ? 0 : data[2] % (rest.size() + 1);
    const std::string value = rest.substr(0, valueSize);
    const std::string content = rest.substr(valueSize);

    std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);

    const IniFile ini(scratchPath());
    const auto watchedBefore = ini.read(watched.section, watched.key);
    try {
        ini.write(written.section, written.key, value);
    } catch (const std::runtime_error&) {
        // Refused only for a line break, which a line cannot keep.
        if (value.find_first_of("\r\n") == std::string::npos) std::abort();
        return 0;
    }
    if (ini.read(written.section, written.key) != value) std::abort();
    if (&watched != &written && ini.read(watched.section, watched.key) != watchedBefore)
        std::abort();
    return 0;
}
