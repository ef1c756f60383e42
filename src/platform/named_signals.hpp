// A back end's table of the signals it names, and the lookups every back end of
// signal_facts makes in such tables.
#pragma once

#include <algorithm>
#include <span>
#include <string>

namespace platform {

struct NamedSignal {
    int number;
    const char* name;
};

// The name `table` gives `signal_number`; empty when it gives none.
inline std::string name_in(std::span<const NamedSignal> table, int signal_number) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const NamedSignal& signal) {
        return signal.number == signal_number;
    });
    return found == table.end() ? std::string() : std::string(found->name);
}

inline bool is_among(std::span<const int> signals, int signal_number) {
    return std::find(signals.begin(), signals.end(), signal_number) != signals.end();
}

}  // namespace platform
