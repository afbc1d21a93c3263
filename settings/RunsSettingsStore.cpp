/*
 * Loads and stores the `[Runs]` section: the limits that pump-downs are held to, and one marked
 * reference run per monitor. Each limit falls back to its own default when it is missing,
 * malformed or out of range, so one bad key does not affect the others. References share the
 * section under keys made of a fixed prefix and the serial number, and a serial is checked before
 * such a key is read or written.
 */
#include <stdexcept>

#include "DecimalText.h"
#include "SettingsSections.h"
#include "SettingsStore.h"

namespace pravolix {
namespace {

using namespace sections;

// The serial becomes part of a key name, so it may hold nothing the INI reader gives a meaning to
// or trims: an '=' would end the key early. The cast lets bytes above 127 pass even where char is
// signed.
bool keyableSerial(std::string_view serial) {
    if (serial.empty()) return false;
    for (const char c : serial)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '=' || c == '[' ||
            c == ']' || c == ';')
            return false;
    return true;
}

std::string referenceKey(std::string_view serial) {
    return std::string(kReferencePrefix) + std::string(serial);
}

}  // namespace

RunsSettings SettingsStore::loadRuns() const {
    RunsSettings runs;
    // The defaults stand in RunsSettings; a value out of range keeps its default,
    // as checkStrictly's ranges say.
    const auto decimal = [this](std::string_view key, double& value, double least, double most) {
        const auto text = file_.read(kRuns, key);
        if (!text) return;
        const auto number = parseDecimalText(*text);
        if (number && *number >= least && *number <= most) value = *number;
    };
    decimal("SlowFactor", runs.SlowFactor, 1, 10);
    decimal("SlowDeviations", runs.SlowDeviations, 0, 100);
    decimal("TailDeviations", runs.TailDeviations, 0, 100);
    decimal("TailLeast", runs.TailLeast, 0, 760);
    const std::int32_t count =
        readInteger(kRuns, "BaselineRuns", static_cast<std::int32_t>(runs.BaselineRuns));
    // Both ends are included: 5 and 20 are taken, while 4 or 21 leaves the default of 5.
    if (count >= static_cast<std::int32_t>(RunsSettings::kLeastBaselineRuns) &&
        count <= static_cast<std::int32_t>(RunsSettings::kMostBaselineRuns))
        runs.BaselineRuns = static_cast<std::uint32_t>(count);
    return runs;
}

std::optional<std::string> SettingsStore::loadReference(std::string_view serial) const {
    if (!keyableSerial(serial)) return std::nullopt;
    std::string start = readText(kRuns, referenceKey(serial));
    // An empty value is how storeReference clears a mark, so it counts the same as a missing key.
    if (start.empty()) return std::nullopt;
    return start;
}

std::map<std::string, std::string> SettingsStore::loadReferences() const {
    std::map<std::string, std::string> references;
    for (const std::string& key : file_.keys(kRuns)) {
        // A key that is the bare prefix names no serial and is skipped along with the section's
        // other keys.
        if (key.size() <= kReferencePrefix.size() ||
            key.compare(0, kReferencePrefix.size(), kReferencePrefix) != 0)
            continue;
        const std::string serial = key.substr(kReferencePrefix.size());
        if (auto start = loadReference(serial)) references.emplace(serial, std::move(*start));
    }
    return references;
}

void SettingsStore::storeReference(std::string_view serial,
                                   const std::optional<std::string>& start) const {
    if (!keyableSerial(serial))
        throw std::runtime_error("The serial number \"" + std::string(serial) +
                                 "\" cannot name a key of the settings file; no reference run "
                                 "can be kept for it");
    // Clearing keeps the key and empties its value, since IniFile has no call that removes a key.
    file_.write(kRuns, referenceKey(serial), start.value_or(""));
}

}  // namespace pravolix
