// Notices files arriving in one directory. A file has arrived once its writer closed
// it or it was moved in; the polling back end, which cannot see a close, takes a file
// as arrived once it looked the same on two successive looks. Names present when the
// watch opens have not arrived. Names are reported as they are, temporaries included:
// which ones matter is the caller's choice.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/system_result.hpp"

namespace platform {

struct DirectoryActivity {
    std::vector<std::string> arrived;
    // Some arrivals may have gone unreported: the caller lists the directory again.
    bool lost_track = false;
    // The directory was removed or moved away; nothing more will arrive.
    bool gone = false;
};

class DirectoryWatch {
public:
    static SystemResult<DirectoryWatch> open(const std::filesystem::path& dir);

    DirectoryWatch(DirectoryWatch&& other) noexcept;
    DirectoryWatch& operator=(DirectoryWatch&& other) noexcept;
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    ~DirectoryWatch();

    // What happened within at most `limit`; returns early, possibly with nothing, when
    // something arrives or a signal interrupts the wait.
    DirectoryActivity wait(std::chrono::milliseconds limit);

private:
    struct State;
    explicit DirectoryWatch(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace platform
