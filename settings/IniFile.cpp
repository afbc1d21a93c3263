/*
 * Reads and edits an INI text as physical lines, each kept with its own line end, so that a write
 * can put the untouched ones back byte for byte. Nothing is cached: each lookup and each write
 * reads the whole file anew, splits it and searches the first section of the given name. The
 * lookups of a value and of its line share one search, while listing and writing walk the section
 * themselves by the same rules. A write changes or adds a line, joins everything again and
 * replaces the file by way of a temporary one.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>
#include <vector>

namespace pravolix {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && (isBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Folds only ASCII A to Z, so the result does not depend on the locale, and bytes above 127 must
// match exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// One physical line of the file, without its line end.
struct Line {
    std::string text;
    std::string end;
};

// Joining text and end of every line gives the content back exactly: "a\r\nb" becomes {"a",
// "\r\n"} and {"b", ""}. Only the last line can have an empty end, and empty content gives no
// lines.
std::vector<Line> splitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t newline = content.find('\n', start);
        if (newline == std::string::npos) {
            lines.push_back({content.substr(start), ""});
            break;
        }
        std::size_t textEnd = newline;
        // The test against start keeps an empty line from looking at the byte before it, which for
        // the first line lies outside the content.
        if (textEnd > start && content[textEnd - 1] == '\r') --textEnd;
        lines.push_back({content.substr(start, textEnd - start),
                         content.substr(textEnd, newline + 1 - textEnd)});
        start = newline + 1;
    }
    return lines;
}

// Whatever follows the ']' is ignored, so "[Runs] x" still opens Runs, and a '[' without a ']' is
// no header. The view returned points into the caller's line and must not outlive it.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(line.substr(1, close - 1));
}

bool isComment(std::string_view line) {
    line = trim(line);
    return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// Key and value of a "key=value" line.
std::optional<std::pair<std::string_view, std::string_view>> keyValue(std::string_view line) {
    // Only a whole line can be a comment; a '#' or ';' behind the '=' belongs to the value, as in
    // "Separator=#9".
    if (isComment(line)) return std::nullopt;
    // The first '=' splits, so a value may hold more of them: "a=b=c" gives the key a and the
    // value b=c.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return std::make_pair(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
}

// `unreadable` tells the two causes of nullopt apart: false means there is no file, which a write
// may create; true means the file exists but does not open, and a write must not replace it.
std::optional<std::string> readWholeFile(const std::string& path, bool& unreadable) {
    unreadable = false;
    QFile file(QString::fromStdString(path));
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable = true;
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    return bytes.toStdString();
}

// Index of the first line of the first section called `section`, or lines.size().
std::size_t findSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i].text);
        if (name && sameName(*name, section)) return i;
    }
    return lines.size();
}

}  // namespace

// Quotes are added only where reading would otherwise lose something: blanks at either end, which
// trim takes off, or a matching pair of quotes, which unquoteIniValue takes off. A value that is
// itself "a" with its quotes is stored with a second pair around it, and reading removes just the
// outer one.
std::string quoteIniValue(std::string_view value) {
    const bool needsQuotes =
        !value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                           (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                            value.back() == value.front()));
    if (!needsQuotes) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

std::string unquoteIniValue(std::string_view stored) {
    // The size check keeps a lone quote, which is its own front and back, from counting as a pair.
    if (stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'') &&
        stored.back() == stored.front())
        stored = stored.substr(1, stored.size() - 2);
    return std::string(stored);
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

namespace {

struct FoundKey {
    std::string value;
    int line = 0;
};

std::optional<FoundKey> findKey(const std::string& path, std::string_view section,
                                std::string_view key) {
    bool unreadable = false;
    const auto content = readWholeFile(path, unreadable);
    if (!content) return std::nullopt;
    const auto lines = splitLines(*content);
    // For a missing section findSection gives lines.size(), so the loop starts past the end and
    // nothing is found.
    for (std::size_t i = findSection(lines, section) + 1; i < lines.size(); ++i) {
        if (sectionName(lines[i].text)) break;
        const auto entry = keyValue(lines[i].text);
        // The first match wins, so a second entry of the same key in the section has no effect.
        if (entry && sameName(entry->first, key))
            return FoundKey{unquoteIniValue(entry->second), static_cast<int>(i) + 1};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const {
    auto found = findKey(path_, section, key);
    if (!found) return std::nullopt;
    return std::move(found->value);
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    bool unreadable = false;
    const auto content = readWholeFile(path_, unreadable);
    std::vector<std::string> names;
    if (!content) return names;
    const auto lines = splitLines(*content);
    for (std::size_t i = findSection(lines, section) + 1; i < lines.size(); ++i) {
        if (sectionName(lines[i].text)) break;
        // Names come out as spelled in the file, and a key entered twice is listed twice.
        if (const auto entry = keyValue(lines[i].text)) names.emplace_back(entry->first);
    }
    return names;
}

std::optional<int> IniFile::lineOf(std::string_view section, std::string_view key) const {
    const auto found = findKey(path_, section, key);
    if (!found) return std::nullopt;
    return found->line;
}

void IniFile::write(std::string_view section, std::string_view key, std::string_view value) const {
    // A line break would end the line early and turn the rest into other keys.
    if (value.find_first_of("\r\n") != std::string_view::npos)
        throw std::runtime_error("The value for " + std::string(key) +
                                 " holds a line break, which the settings file cannot keep");
    const auto failure = std::runtime_error("Unable to write to " + path_);
    bool unreadable = false;
    const std::string content = readWholeFile(path_, unreadable).value_or("");
    // Rewriting a file we could not read would throw away what it holds.
    if (unreadable) throw failure;

    auto lines = splitLines(content);
    // New lines take over the first line end found in the file; CRLF is used only when the file
    // has none yet.
    std::string newline = "\r\n";
    for (const auto& line : lines)
        if (!line.end.empty()) {
            newline = line.end;
            break;
        }
    const std::string keyLine = std::string(key) + "=" + quoteIniValue(value);

    const std::size_t header = findSection(lines, section);
    if (header == lines.size()) {
        // Without this, a last line lacking its end would run together with the new header.
        if (!lines.empty() && lines.back().end.empty()) lines.back().end = newline;
        lines.push_back({"[" + std::string(section) + "]", newline});
        lines.push_back({keyLine, newline});
    } else {
        // Follows the last line of the section that is not blank, so a new key lands before the
        // blank lines that part it from the next section. With the header at index 4, keys at 5
        // and 6 and a blank at 7, it ends at 7 and the blank moves to 8.
        std::size_t insertAt = header + 1;
        bool replaced = false;
        for (std::size_t i = header + 1; i < lines.size() && !sectionName(lines[i].text); ++i) {
            const auto entry = keyValue(lines[i].text);
            if (entry && sameName(entry->first, key)) {
                lines[i].text = keyLine;
                replaced = true;
                break;
            }
            if (!trim(lines[i].text).empty()) insertAt = i + 1;
        }
        if (!replaced) {
            // insertAt is at least header + 1, so there is a line before it; that line may be the
            // file's last and lack its end.
            if (lines[insertAt - 1].end.empty()) lines[insertAt - 1].end = newline;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), {keyLine, newline});
        }
    }

    std::string output;
    for (const auto& line : lines) output += line.text + line.end;

    // The per-user settings file is created on first write, folder and all.
    QDir().mkpath(QFileInfo(QString::fromStdString(path_)).absolutePath());
    QSaveFile file(QString::fromStdString(path_));
    if (!file.open(QIODevice::WriteOnly)) throw failure;
    if (file.write(output.data(), static_cast<qint64>(output.size())) !=
        static_cast<qint64>(output.size())) {
        file.cancelWriting();
        throw failure;
    }
    // QSaveFile writes a temporary file, syncs it and renames it over the old
    // one; the rename itself reaches the disk with the folder's sync.
    if (!file.commit()) throw failure;
    const std::string folder = QFileInfo(QString::fromStdString(path_)).absolutePath().toStdString();
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place by now, so a folder that does not open is not reported as a
    // failed write.
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace pravolix
