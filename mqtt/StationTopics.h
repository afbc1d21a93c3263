#pragma once

#include <string>
#include <string_view>

namespace pravolix::mqtt {

// A topic level made from an outside text (a serial number, a station name):
// the wildcards '+' and '#', the level separator '/', NUL and other control
// characters become '_', as does a leading '$' (reserved for the broker's
// own topics); an empty text becomes "_". The result is UTF-8.
std::string safeTopicLevel(std::string_view text);

// The prefix may span levels ("plant/floor1"): each level is made safe, empty
// levels are dropped, and nothing left gives "pravolix".
std::string safeTopicPrefix(std::string_view prefix);

// Home Assistant accepts only [A-Za-z0-9_-] in a discovery topic's ids.
std::string discoveryId(std::string_view text);

// Every topic of one station.
struct StationTopics {
    std::string reading;    // one message per judged reading, QoS 1
    std::string state;      // retained: the monitoring's state
    std::string status;     // retained: "online", or "offline" (also the Will)
    std::string dropped;    // how many readings the queue had to drop
    std::string discovery;  // retained: the Home Assistant sensor config
    std::string run;        // retained: the last pump-down's figures and verdict
    // A pump-down under way told slow, QoS 1, not retained: an event of its
    // moment, which a dashboard that subscribes later must not take for news.
    std::string slow;

    static StationTopics make(std::string_view prefix, std::string_view station);
};

}  // namespace pravolix::mqtt
