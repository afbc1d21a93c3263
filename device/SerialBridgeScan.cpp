/*
 * Lists FTDI serial bridges by reading sysfs, without opening any tty. scanSerialBridges walks the
 * tty class folder, keeps the names that ttyNumber accepts, climbs from each to its USB device and
 * reads the vendor, product and serial attributes there. An entry without a matching vendor is
 * skipped, and a root that cannot be resolved gives an empty list.
 */
#include "SerialBridgeScan.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pravolix::d2xx {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTtyPrefix = "ttyUSB";
constexpr std::string_view kFtdiVendor = "0403";
// A tty's port sits a few levels below its USB device (interface, port, tty).
constexpr int kMostLevelsUp = 6;

// from_chars takes no sign for an unsigned and reports overflow as an error; the check on where it
// stopped refuses trailing text such as "ttyUSB1x".
std::optional<unsigned> ttyNumber(std::string_view name) {
    if (!name.starts_with(kTtyPrefix) || name.size() == kTtyPrefix.size()) return std::nullopt;
    unsigned number = 0;
    const char* end = name.data() + name.size();
    const auto [stop, error] = std::from_chars(name.data() + kTtyPrefix.size(), end, number);
    if (error != std::errc() || stop != end) return std::nullopt;
    return number;
}

// sysfs attributes end with a newline that is not part of the value.
std::optional<std::string> readAttribute(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The USB device is the nearest folder above the tty's port that names a vendor.
std::optional<fs::path> usbDeviceOf(const fs::path& deviceLink, const fs::path& sysRoot) {
    std::error_code error;
    // Links are resolved first, so that parent_path climbs the real device tree and not the class
    // folder.
    fs::path folder = fs::canonical(deviceLink, error);
    if (error) return std::nullopt;
    for (int level = 0; level < kMostLevelsUp && folder != sysRoot && folder.has_parent_path();
         ++level) {
        if (fs::exists(folder / "idVendor", error)) return folder;
        folder = folder.parent_path();
    }
    return std::nullopt;
}

}  // namespace

std::vector<SerialBridge> scanSerialBridges(const std::string& sysRoot) {
    std::vector<std::pair<unsigned, SerialBridge>> found;
    std::error_code error;
    // Resolved as well, so that the climb in usbDeviceOf can recognise the root by comparing
    // paths.
    const fs::path root = fs::canonical(sysRoot, error);
    if (error) return {};
    for (const auto& entry : fs::directory_iterator(root / "class" / "tty", error)) {
        const std::string name = entry.path().filename().string();
        const auto number = ttyNumber(name);
        if (!number) continue;
        const auto usbDevice = usbDeviceOf(entry.path() / "device", root);
        // A vendor file that cannot be opened gives nullopt, which also compares unequal to the
        // id.
        if (!usbDevice || readAttribute(*usbDevice / "idVendor") != kFtdiVendor) continue;
        found.push_back({*number,
                         {name, readAttribute(*usbDevice / "product").value_or(""),
                          readAttribute(*usbDevice / "serial")}});
    }
    // Sorted by number, since by name ttyUSB10 would come before ttyUSB2.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SerialBridge> bridges;
    for (auto& [number, bridge] : found) bridges.push_back(std::move(bridge));
    return bridges;
}

}  // namespace pravolix::d2xx
