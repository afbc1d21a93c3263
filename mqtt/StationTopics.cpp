/*
 * Builds a station's topic names from outside text. Each level is cleaned by itself and then
 * joined with '/', so the text cannot add wildcards or, in a station's name, further levels.
 */
#include "StationTopics.h"

#include <QString>

namespace pravolix::mqtt {

namespace {

constexpr std::string_view kDefaultPrefix = "pravolix";

}  // namespace

std::string safeTopicLevel(std::string_view text) {
    // Outside texts are single-byte; as UTF-8 every topic stays valid for the broker.
    QString level = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // '+' and '#' are wildcards in MQTT and '/' separates levels, so "a/b#" becomes "a_b_".
    for (QChar& c : level)
        if (c == u'+' || c == u'#' || c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    if (level.startsWith(u'$')) level[0] = u'_';
    if (level.isEmpty()) level = QStringLiteral("_");
    return level.toStdString();
}

std::string safeTopicPrefix(std::string_view prefix) {
    std::string result;
    std::size_t start = 0;
    while (start <= prefix.size()) {
        std::size_t end = prefix.find('/', start);
        if (end == std::string_view::npos) end = prefix.size();
        // Empty levels are skipped: "/a//b/" gives "a/b", and "//" falls back to the default
        // prefix.
        if (end > start) {
            if (!result.empty()) result += '/';
            result += safeTopicLevel(prefix.substr(start, end - start));
        }
        start = end + 1;
    }
    return result.empty() ? std::string(kDefaultPrefix) : result;
}

std::string discoveryId(std::string_view text) {
    std::string id;
    // Goes byte by byte, so "Hall 3" becomes "Hall_3".
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        id += plain ? c : '_';
    }
    return id.empty() ? std::string("_") : id;
}

StationTopics StationTopics::make(std::string_view prefix, std::string_view station) {
    const std::string base = safeTopicPrefix(prefix) + '/' + safeTopicLevel(station) + '/';
    // Filled by position, so the order here must match the struct's fields. The discovery topic
    // stands outside the station's prefix.
    return {base + "reading", base + "state", base + "status", base + "dropped",
            "homeassistant/sensor/" + discoveryId(station) + "/pressure/config", base + "run",
            base + "slow"};
}

}  // namespace pravolix::mqtt
