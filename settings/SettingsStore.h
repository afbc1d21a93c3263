#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "IniFile.h"
#include "Settings.h"

namespace pravolix {

// A key whose value a strict check refused: where it stands and why.
class BadSetting : public std::runtime_error {
public:
    BadSetting(const std::string& file, int line, const std::string& key, const std::string& why);
    std::string file;
    int line = 0;
    std::string key;
};

// The one place that spells the settings file's sections and keys.
class SettingsStore {
public:
    explicit SettingsStore(std::string iniPath);

    // The executable's path with its extension replaced by ".INI" (or ".INI" appended).
    static std::string iniPathFor(std::string_view executablePath);

    const std::string& iniPath() const { return file_.path(); }

    // Reads every key in the file's order into `settings`. `intervalRead` is
    // called right after Interval is known. A bad "#" Separator gives the tab
    // and raises after every other key has been read.
    void load(Settings& settings, const std::function<void(std::uint32_t)>& intervalRead) const;

    void storeWindowPosition(std::int32_t top, std::int32_t left) const;

    void writeDelay(std::uint16_t delay) const;
    void writeWLevel(std::uint16_t level) const;
    void writeUseEM(bool useEM) const;
    void writeEMName(std::string_view name) const;
    void writeEMAdd(std::string_view address) const;

    MailServerSettings loadMailServer() const;
    void storeMailServer(const MailServerSettings& mail) const;

    PlantNetworkSettings loadPlantNetwork() const;
    void storePlantNetwork(const PlantNetworkSettings& network) const;

    ServiceSettings loadService() const;
    // Refuses the first key, in the file's order of sections, whose value the
    // lenient load would have replaced or bent, and a WLevel above
    // `highestWLevel`. Raises BadSetting; an unreadable file raises too.
    void checkStrictly(std::uint16_t highestWLevel) const;

    // The [Runs] thresholds; a value the strict check would refuse gives its default.
    RunsSettings loadRuns() const;
    // The reference run an engineer marked for the monitor `serial`: its
    // start as written (TimeText), or nothing. Storing nothing clears it. A
    // serial that cannot stand in a key name ('=', '[', ']', ';', a blank,
    // a control character) has none: storing raises.
    std::optional<std::string> loadReference(std::string_view serial) const;
    void storeReference(std::string_view serial, const std::optional<std::string>& start) const;
    // Every marked reference run: serial and start.
    std::map<std::string, std::string> loadReferences() const;

    TrendSettings loadTrend() const;
    void storeTrend(const TrendSettings& trend) const;

private:
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    std::string readText(std::string_view section, std::string_view key) const;

    IniFile file_;
};

// Decodes a Separator value: "#<integer>" gives that character code's low
// 8 bits (raising on a bad integer), anything else its first character; an
// empty value gives the tab.
char decodeSeparator(std::string_view value);

}  // namespace pravolix
