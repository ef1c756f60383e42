// Waits for new message files in an inbox. Files present when the watch opens are
// not new and are never reported. A message counts once its writer closed it or it
// was renamed into the inbox; names starting with '.' are writers' temporaries and
// ignored. Waiting wakes at least every 200 ms to notice a termination request.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "platform/directory_watch.hpp"
#include "rook/result.hpp"

namespace rook {

struct NewMessage {
    std::filesystem::path file;
};
struct TimedOut {};
struct Terminated {};
struct InboxGone {};

using InboxEvent = std::variant<NewMessage, TimedOut, Terminated, InboxGone>;

class InboxWatch {
public:
    static Result<InboxWatch> open(const std::filesystem::path& inbox);

    // Blocks until a new message, the deadline (none: no limit), a termination
    // request, or the inbox's removal.
    InboxEvent next(std::optional<std::chrono::steady_clock::time_point> deadline);

private:
    InboxWatch(platform::DirectoryWatch watch, std::filesystem::path inbox,
               std::set<std::string> known)
        : watch_(std::move(watch)), inbox_(std::move(inbox)), known_(std::move(known)) {}

    // Takes in what the directory watch saw; false once the inbox is gone.
    bool take_in(const platform::DirectoryActivity& activity);
    void consider(const std::string& name);
    void rescan();

    platform::DirectoryWatch watch_;
    std::filesystem::path inbox_;
    std::set<std::string> known_;
    std::deque<std::string> pending_;
};

}  // namespace rook
