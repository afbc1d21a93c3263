#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace pravolix {

// The words of an enumeration, each beside its value, read both ways: a
// state's word is written in one table, and what a peer sends back is
// looked up in the same one.
template <typename Value, std::size_t Count>
class WordTable {
public:
    constexpr explicit WordTable(std::array<std::pair<Value, std::string_view>, Count> words)
        : words_(words) {}

    // The value's word; `fallback` for a value the table does not hold.
    constexpr std::string_view wordOf(Value value, std::string_view fallback) const {
        for (const auto& [candidate, word] : words_)
            if (candidate == value) return word;
        return fallback;
    }

    constexpr std::optional<Value> valueOf(std::string_view word) const {
        for (const auto& [value, candidate] : words_)
            if (candidate == word) return value;
        return std::nullopt;
    }

private:
    std::array<std::pair<Value, std::string_view>, Count> words_;
};

}  // namespace pravolix
