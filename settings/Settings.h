#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pravolix {

// One field per key of the settings file, in the file's order. Texts hold
// single-byte characters. The start values are those the window has before
// the load, which matter when the load stops at a bad Separator.
struct Settings {
    std::int32_t MFTop = 0;
    std::int32_t MFLeft = 0;
    std::uint32_t Interval = 0;
    bool UseTimeStamp = false;
    char Separator = 0;
    std::uint16_t Delay = 0;
    std::uint16_t WLevel = 0;
    bool UseEM = false;
    std::string EMName;
    std::string EMAdd;
};

// How the SMTP connection is protected; `Auto` upgrades when STARTTLS is offered.
enum class MailTls { Auto, Required, Implicit, Off };

// Mail server settings of the installation; the password lives in the
// credential store, never here.
struct MailServerSettings {
    std::string EMHost;
    std::uint16_t EMPort = 25;
    std::string EMUser;  // UTF-8, as typed
    std::string EMFrom;
    MailTls EMTls = MailTls::Auto;
};

// Publishing the readings to the plant's MQTT broker. MQTls takes the mail's
// four values; the password lives in the credential store, never here.
struct PlantNetworkSettings {
    bool UseMQ = false;
    std::string MQHost;
    std::uint16_t MQPort = 8883;
    MailTls MQTls = MailTls::Auto;
    std::string MQUser;     // UTF-8, as typed
    std::string MQStation;  // empty: the monitor's serial number
    std::string MQPrefix = "pravolix";

    static constexpr std::uint16_t kPlainPort = 1883;
    static constexpr std::uint16_t kTlsPort = 8883;
    // Every choice but Off encrypts: MQTT offers no upgrade of a plain link.
    static bool encrypted(MailTls tls) { return tls != MailTls::Off; }
    static std::uint16_t defaultPort(MailTls tls) { return encrypted(tls) ? kTlsPort : kPlainPort; }
};

// The station service's settings file; pravolixctl reads it too.
inline constexpr const char* kDefaultConfigPath = "/etc/pravolix/pravolix.ini";

// The station service's own section.
struct ServiceSettings {
    std::vector<std::string> Serials;  // empty: every monitor found
    std::string LogDir = "/var/lib/pravolix";
    std::uint32_t ReArm = 10;  // minutes at or below the warning level before the next e-mail
    // minutes a station stopped by a person waits for its first reminder; 0: never
    std::uint32_t StopRemind = 30;
    std::string Socket;        // the viewers' socket; empty: the service's default
};

// How a station's pump-downs are held to its baseline (`[Runs]`): starting
// points, not a standard. Both programs read them.
struct RunsSettings {
    // Slow: the time to WLevel passes SlowFactor times the baseline's, or the
    // baseline's plus SlowDeviations median absolute deviations, whichever is later.
    double SlowFactor = 1.2;
    double SlowDeviations = 3;
    // Tail high: the lowest pressure lies above the baseline's by more than
    // TailDeviations deviations and by more than TailLeast mm Hg.
    double TailDeviations = 3;
    double TailLeast = 2;
    // How many of the last accepted runs the baseline is the median of.
    std::uint32_t BaselineRuns = 5;

    static constexpr std::uint32_t kLeastBaselineRuns = 5;
    static constexpr std::uint32_t kMostBaselineRuns = 20;
};

// The Trend window's own section.
struct TrendSettings {
    // The window's geometry as Qt saves it, in base64; empty: not placed yet.
    std::string Geometry;
    bool LogAxis = false;
};

}  // namespace pravolix
