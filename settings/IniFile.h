#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pravolix {

// Per-key access to a sectioned key=value file. No Debian INI library keeps
// every untouched line, comment and section byte-for-byte on a write, so this
// is our own. Names match without regard to case; blanks around names and
// values are trimmed; one pair of surrounding quotes is taken off a value.
class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }

    // Absent file, section or key: nullopt.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    // The key names of the first section called `section`, in the file's order.
    std::vector<std::string> keys(std::string_view section) const;
    // The 1-based line of the key `read` takes its value from; nullopt as for `read`.
    std::optional<int> lineOf(std::string_view section, std::string_view key) const;

    // Replaces or adds one key, leaving every other line as it was. The new
    // text goes to a temporary file that then replaces the old one, so a
    // failure never leaves a half-written file. Raises "Unable to write to <path>",
    // and refuses a value holding CR or LF before touching the file.
    void write(std::string_view section, std::string_view key, std::string_view value) const;

private:
    std::string path_;
};

// The text stored for a value so that reading it back gives the value unchanged.
std::string quoteIniValue(std::string_view value);
std::string unquoteIniValue(std::string_view stored);

}  // namespace pravolix
