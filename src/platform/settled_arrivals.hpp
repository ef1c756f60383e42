// Shared by the back ends that watch a directory by polling: which files have
// arrived, from successive looks at what the directory holds. A file new or changed
// since the last settled look counts as arrived once it looks the same twice in a
// row, so one still being written is not taken half-way. `Look` is whatever a back
// end sees of a file (size, times, identity), compared with ==.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// How often a polling watch looks: short enough that a message is seen soon, long
// enough that an idle listener costs next to nothing.
inline constexpr std::chrono::milliseconds settled_look_interval{50};

template <typename Look>
class SettledArrivals {
public:
    using Looks = std::map<std::string, Look>;

    // What the directory held when the watch began: nothing of it has arrived.
    explicit SettledArrivals(Looks first) : settled_(std::move(first)) {}

    // The names that arrived since the previous look, given what the directory holds now.
    std::vector<std::string> look_again(Looks now) {
        std::vector<std::string> arrived;
        Looks still_changing;
        for (const auto& [name, look] : now) {
            const auto known = settled_.find(name);
            if (known != settled_.end() && known->second == look) {
                continue;
            }
            const auto earlier = unsettled_.find(name);
            if (earlier != unsettled_.end() && earlier->second == look) {
                arrived.push_back(name);
            } else {
                still_changing.emplace(name, look);
            }
        }
        for (const auto& [name, look] : still_changing) {
            now.erase(name);
            if (const auto known = settled_.find(name); known != settled_.end()) {
                now.emplace(name, known->second);
            }
        }
        settled_ = std::move(now);
        unsettled_ = std::move(still_changing);
        return arrived;
    }

private:
    Looks settled_;
    Looks unsettled_;
};

}  // namespace platform
