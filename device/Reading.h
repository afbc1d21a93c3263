#pragma once

#include <string>

namespace pravolix {

// A vacuum reading: a value from -99 to 999 and its plain decimal text.
struct Reading {
    int value = 0;
    std::string text;

    bool operator==(const Reading&) const = default;
};

}  // namespace pravolix
