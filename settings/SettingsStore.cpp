/*
 * Maps the settings file's sections and keys to typed structs and back, through one IniFile that
 * reads the file anew at each access. Loading is lenient: a missing or malformed number gives a
 * default and an unknown TLS name counts as auto, while a bad Separator is thrown after the other
 * keys are in. checkStrictly is a separate pass that holds the file against a table of rules and
 * throws at the first value refused. Storing replaces the file once per key, so a failure midway
 * leaves the earlier keys already stored.
 */
#include "SettingsStore.h"

#include <QFileInfo>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include "DecimalText.h"
#include "IntegerText.h"
#include "SettingsSections.h"

namespace pravolix {
namespace {

using namespace sections;

// These are the texts stored in the file. Auto leaves the switch and shares the final return,
// which also covers a value outside the enumerators.
std::string_view tlsName(MailTls tls) {
    switch (tls) {
        case MailTls::Required:
            return "required";
        case MailTls::Implicit:
            return "implicit";
        case MailTls::Off:
            return "off";
        case MailTls::Auto:
            break;
    }
    return "auto";
}

// The match is exact, case included, so "Required" falls back to Auto. refusal relies on this
// fallback to notice unknown names.
MailTls tlsFromName(std::string_view name) {
    for (MailTls tls : {MailTls::Auto, MailTls::Required, MailTls::Implicit, MailTls::Off})
        if (tlsName(tls) == name) return tls;
    return MailTls::Auto;
}

// Splits at commas, trims blanks and drops empty items: " A1, ,B2," gives A1 and B2.
std::vector<std::string> commaList(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // After the last item start becomes size + 1, which ends the loop. Running at start == size is
    // harmless: it happens for empty text or a trailing comma and yields an empty item that is
    // dropped.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view item = text.substr(start, comma - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (!item.empty()) items.emplace_back(item);
        start = comma + 1;
    }
    return items;
}

// Selects the check that refusal makes; only Integer and Decimal look at a rule's limits.
enum class Kind { Integer, Decimal, Flag, Separator, Tls, SerialList, AbsolutePath };

struct StrictRule {
    std::string_view section;
    std::string_view key;
    Kind kind;
    // Both limits are inclusive and whole, for Decimal too, and they stay 0 for the kinds that
    // ignore them.
    std::int64_t least = 0;
    std::int64_t most = 0;
};

// Every key whose value can be wrong; texts (names, addresses, hosts) cannot.
constexpr StrictRule kStrictRules[] = {
    {kSystem, "Interval", Kind::Integer, 50, 3'600'000},
    {kSystem, "UseTimeStamp", Kind::Flag},
    {kSystem, "Separator", Kind::Separator},
    {kConfig, "Delay", Kind::Integer, 0, 65535},
    {kConfig, "WLevel", Kind::Integer, 0, 65535},
    {kConfig, "UseEM", Kind::Flag},
    {kMail, "EMPort", Kind::Integer, 1, 65535},
    {kMail, "EMTls", Kind::Tls},
    {kMqtt, "UseMQ", Kind::Flag},
    {kMqtt, "MQPort", Kind::Integer, 1, 65535},
    {kMqtt, "MQTls", Kind::Tls},
    {kService, "Serials", Kind::SerialList},
    {kService, "LogDir", Kind::AbsolutePath},
    {kService, "ReArm", Kind::Integer, 0, 10080},
    {kService, "StopRemind", Kind::Integer, 0, 10080},
    {kService, "Socket", Kind::AbsolutePath},
    {kRuns, "SlowFactor", Kind::Decimal, 1, 10},
    {kRuns, "SlowDeviations", Kind::Decimal, 0, 100},
    {kRuns, "TailDeviations", Kind::Decimal, 0, 100},
    {kRuns, "TailLeast", Kind::Decimal, 0, 760},
    {kRuns, "BaselineRuns", Kind::Integer, RunsSettings::kLeastBaselineRuns,
     RunsSettings::kMostBaselineRuns},
};

// Why `value` is refused, or nothing.
std::optional<std::string> refusal(const StrictRule& rule, const std::string& value) {
    const std::string quoted = "\"" + value + "\"";
    switch (rule.kind) {
        case Kind::Integer: {
            const auto number = parseIntegerText(value);
            // With Interval's limits of 50 and 3600000, "50" passes, "49" and "1 s" are refused,
            // and "$64" passes as 100.
            if (!number || *number < rule.least || *number > rule.most)
                return quoted + " is not a whole number from " + std::to_string(rule.least) +
                       " to " + std::to_string(rule.most);
            return std::nullopt;
        }
        case Kind::Decimal: {
            const auto number = parseDecimalText(value);
            if (!number || *number < static_cast<double>(rule.least) ||
                *number > static_cast<double>(rule.most))
                return quoted + " is not a number from " + std::to_string(rule.least) + " to " +
                       std::to_string(rule.most) + " (a point before decimals, as 1.2)";
            return std::nullopt;
        }
        case Kind::Flag:
            if (value == "0" || value == "1") return std::nullopt;
            return quoted + " is neither 0 nor 1";
        case Kind::Separator:
            // Runs the same decoder as load, so the values refused here are those load would throw
            // on, and its message becomes the reason.
            try {
                decodeSeparator(value);
            } catch (const std::runtime_error& error) {
                return std::string(error.what());
            }
            return std::nullopt;
        case Kind::Tls:
            // An unknown name turns into Auto, whose text then differs from the value: "tls" comes
            // back as "auto" and is refused, "off" comes back as "off" and passes.
            if (value.empty() || tlsName(tlsFromName(value)) == value) return std::nullopt;
            return quoted + " is none of auto, required, implicit, off";
        case Kind::SerialList:
            // Where char is signed, bytes above 127 are negative; the cast keeps them from being
            // taken for control characters.
            for (char c : value)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    return std::string("a serial number holds a control character");
            return std::nullopt;
        case Kind::AbsolutePath:
            if (!value.empty() && value.front() == '/') return std::nullopt;
            return quoted + " is not an absolute path";
    }
    return std::nullopt;
}

}  // namespace

// Builds the full message and also keeps file, line and key apart for the catcher. A line of 0
// means that no line could be named, as for an unreadable file.
BadSetting::BadSetting(const std::string& file, int line, const std::string& key,
                       const std::string& why)
    : std::runtime_error("Bad setting in " + file + " line " + std::to_string(line) + ", key " +
                         key + ": " + why),
      file(file),
      line(line),
      key(key) {}

// A '#' introduces a character code, decimal or hex: "#9" is a tab and "#$2C" a comma. The mask
// keeps the low eight bits, so "#300" gives 44, again the comma. Other text stands for its first
// character and empty text for a tab; a '#' without a valid number behind it throws.
char decodeSeparator(std::string_view value) {
    if (value.empty()) return '\t';
    if (value.front() == '#') return static_cast<char>(strictIntegerText(value.substr(1)) & 0xFF);
    return value.front();
}

SettingsStore::SettingsStore(std::string iniPath) : file_(std::move(iniPath)) {}

std::string SettingsStore::iniPathFor(std::string_view executablePath) {
    const std::size_t dot = executablePath.rfind('.');
    // A dot starts an extension only behind the last separator: "/opt/app.d/prog" becomes
    // "/opt/app.d/prog.INI", while "C:\x\prog.exe" becomes "C:\x\prog.INI".
    const std::size_t separator = executablePath.find_last_of("\\/:");
    if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator))
        return std::string(executablePath.substr(0, dot)) + ".INI";
    return std::string(executablePath) + ".INI";
}

std::int32_t SettingsStore::readInteger(std::string_view section, std::string_view key,
                                        std::int32_t fallback) const {
    // The fallback serves both a missing key and a text that is no integer; ranges are not checked
    // here.
    const auto value = file_.read(section, key);
    return value ? lenientIntegerText(*value, fallback) : fallback;
}

std::string SettingsStore::readText(std::string_view section, std::string_view key) const {
    std::string value = file_.read(section, key).value_or("");
    // Longer text is cut by bytes, without an error.
    if (value.size() > kMaxTextLength) value.resize(kMaxTextLength);
    return value;
}

void SettingsStore::load(Settings& settings,
                         const std::function<void(std::uint32_t)>& intervalRead) const {
    settings.MFTop = readInteger(kWindow, "MFTop", 50);
    settings.MFLeft = readInteger(kWindow, "MFLeft", 50);
    settings.Interval = static_cast<std::uint32_t>(readInteger(kSystem, "Interval", 1000));
    // Called before the later keys are read, so the caller has the interval even when this load
    // ends in an exception. An empty function is allowed.
    if (intervalRead) intervalRead(settings.Interval);
    // Any integer but 0 counts as set here, whereas checkStrictly accepts only 0 and 1.
    settings.UseTimeStamp = readInteger(kSystem, "UseTimeStamp", 1) != 0;
    std::exception_ptr badSeparator;
    try {
        // A missing key stands for "#9", the tab, which is also what an empty value decodes to.
        settings.Separator = decodeSeparator(file_.read(kSystem, "Separator").value_or("#9"));
    } catch (const std::runtime_error&) {
        // Reported once the later keys are in, so one bad key loses no others.
        settings.Separator = '\t';
        badSeparator = std::current_exception();
    }
    settings.Delay = static_cast<std::uint16_t>(readInteger(kConfig, "Delay", 60));
    settings.WLevel = static_cast<std::uint16_t>(readInteger(kConfig, "WLevel", 100));
    settings.UseEM = readInteger(kConfig, "UseEM", 0) != 0;
    settings.EMName = readText(kConfig, "EMName");
    settings.EMAdd = readText(kConfig, "EMAdd");
    // Every field is filled by now, with a tab as Separator, so a caller that catches this can
    // still use the settings.
    if (badSeparator) std::rethrow_exception(badSeparator);
}

void SettingsStore::storeWindowPosition(std::int32_t top, std::int32_t left) const {
    file_.write(kWindow, "MFTop", std::to_string(top));
    file_.write(kWindow, "MFLeft", std::to_string(left));
}

void SettingsStore::writeDelay(std::uint16_t delay) const {
    file_.write(kConfig, "Delay", std::to_string(delay));
}

void SettingsStore::writeWLevel(std::uint16_t level) const {
    file_.write(kConfig, "WLevel", std::to_string(level));
}

void SettingsStore::writeUseEM(bool useEM) const {
    file_.write(kConfig, "UseEM", useEM ? "1" : "0");
}

void SettingsStore::writeEMName(std::string_view name) const {
    file_.write(kConfig, "EMName", name);
}

void SettingsStore::writeEMAdd(std::string_view address) const {
    file_.write(kConfig, "EMAdd", address);
}

MailServerSettings SettingsStore::loadMailServer() const {
    MailServerSettings mail;
    mail.EMHost = readText(kMail, "EMHost");
    mail.EMPort = static_cast<std::uint16_t>(readInteger(kMail, "EMPort", 25));
    mail.EMUser = readText(kMail, "EMUser");
    mail.EMFrom = readText(kMail, "EMFrom");
    // A missing key reads as empty text, which matches no name and so gives Auto.
    mail.EMTls = tlsFromName(readText(kMail, "EMTls"));
    return mail;
}

void SettingsStore::storeMailServer(const MailServerSettings& mail) const {
    file_.write(kMail, "EMHost", mail.EMHost);
    file_.write(kMail, "EMPort", std::to_string(mail.EMPort));
    file_.write(kMail, "EMUser", mail.EMUser);
    file_.write(kMail, "EMFrom", mail.EMFrom);
    file_.write(kMail, "EMTls", tlsName(mail.EMTls));
}

PlantNetworkSettings SettingsStore::loadPlantNetwork() const {
    PlantNetworkSettings network;
    network.UseMQ = readInteger(kMqtt, "UseMQ", 0) != 0;
    network.MQHost = readText(kMqtt, "MQHost");
    // Read before the port because the port's default depends on it: 1883 for off, 8883 for the
    // other choices.
    network.MQTls = tlsFromName(readText(kMqtt, "MQTls"));
    network.MQPort = static_cast<std::uint16_t>(
        readInteger(kMqtt, "MQPort", PlantNetworkSettings::defaultPort(network.MQTls)));
    network.MQUser = readText(kMqtt, "MQUser");
    network.MQStation = readText(kMqtt, "MQStation");
    // A missing or empty prefix keeps the struct's default, whereas an empty MQStation is taken as
    // it is, since it has a meaning of its own.
    if (std::string prefix = readText(kMqtt, "MQPrefix"); !prefix.empty())
        network.MQPrefix = prefix;
    return network;
}

void SettingsStore::storePlantNetwork(const PlantNetworkSettings& network) const {
    file_.write(kMqtt, "UseMQ", network.UseMQ ? "1" : "0");
    file_.write(kMqtt, "MQHost", network.MQHost);
    // Written even when it equals the default, so a later change of MQTls in the file alone does
    // not move the port.
    file_.write(kMqtt, "MQPort", std::to_string(network.MQPort));
    file_.write(kMqtt, "MQTls", tlsName(network.MQTls));
    file_.write(kMqtt, "MQUser", network.MQUser);
    file_.write(kMqtt, "MQStation", network.MQStation);
    file_.write(kMqtt, "MQPrefix", network.MQPrefix);
}

ServiceSettings SettingsStore::loadService() const {
    ServiceSettings service;
    // A missing key, or one with nothing but commas and blanks, gives an empty list, which stands
    // for every monitor found.
    service.Serials = commaList(readText(kService, "Serials"));
    if (std::string folder = readText(kService, "LogDir"); !folder.empty()) service.LogDir = folder;
    // The defaults stand in ServiceSettings.
    service.ReArm = static_cast<std::uint32_t>(
        readInteger(kService, "ReArm", static_cast<std::int32_t>(service.ReArm)));
    service.StopRemind = static_cast<std::uint32_t>(
        readInteger(kService, "StopRemind", static_cast<std::int32_t>(service.StopRemind)));
    service.Socket = readText(kService, "Socket");
    return service;
}

// Stops at the first refused key in the table's order, not the file's. The loaders do not call
// this, so a caller that wants bad values reported rather than replaced by defaults has to run it
// itself.
void SettingsStore::checkStrictly(std::uint16_t highestWLevel) const {
    // Has to come first: IniFile treats a file it cannot open like one without keys, so every rule
    // below would be skipped and the check would pass.
    if (!QFileInfo(QString::fromStdString(iniPath())).isReadable())
        throw BadSetting(iniPath(), 0, "(none)", "the file cannot be read");
    for (const StrictRule& rule : kStrictRules) {
        const auto value = file_.read(rule.section, rule.key);
        // A missing key is no error, since the loaders have a default for it.
        if (!value) continue;
        // lineOf reads the file again, so 0 stands in should the key have vanished since the read
        // above.
        const int line = file_.lineOf(rule.section, rule.key).value_or(0);
        const std::string key = "[" + std::string(rule.section) + "] " + std::string(rule.key);
        if (auto why = refusal(rule, *value)) throw BadSetting(iniPath(), line, key, *why);
        // refusal has already thrown for a WLevel that does not parse, so the optional holds a
        // number here; this depends on WLevel keeping an Integer rule. A level equal to
        // highestWLevel still passes.
        if (rule.key == "WLevel" && *parseIntegerText(*value) > highestWLevel)
            throw BadSetting(iniPath(), line, key,
                             *value + " is above every reading a monitor sends, so it never warns");
    }
}

TrendSettings SettingsStore::loadTrend() const {
    TrendSettings trend;
    trend.Geometry = readText(kTrend, "Geometry");
    trend.LogAxis = readInteger(kTrend, "LogAxis", 0) != 0;
    return trend;
}

void SettingsStore::storeTrend(const TrendSettings& trend) const {
    // An empty Geometry is stored as an empty value and loads back as "not placed yet".
    file_.write(kTrend, "Geometry", trend.Geometry);
    file_.write(kTrend, "LogAxis", trend.LogAxis ? "1" : "0");
}

}  // namespace pravolix
