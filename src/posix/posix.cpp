#include "posix/posix.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <iterator>

extern char** environ;

namespace posix {

bool set_non_blocking(int fd) {
    const int status = ::fcntl(fd, F_GETFL);
    return status >= 0 && ::fcntl(fd, F_SETFL, status | O_NONBLOCK) == 0;
}

platform::SystemResult<std::string> read_to_end(int fd, std::size_t limit) {
    std::string content;
    std::array<char, 64 * 1024> chunk{};
    while (true) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return platform::failed("read");
        }
        if (got == 0) {
            return content;
        }
        content.append(chunk.data(), static_cast<std::size_t>(got));
        if (content.size() > limit) {
            return platform::SystemError{
                std::make_error_code(std::errc::file_too_large), "read", {}};
        }
    }
}

namespace {

// An entry without '=' counts as all name, since find then gives npos.
std::string_view name_of(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

bool overridden(std::string_view name, const EnvOverrides& overrides) {
    return std::any_of(overrides.begin(), overrides.end(),
                       [name](const auto& item) { return item.first == name; });
}

bool replaced_later(EnvOverrides::const_iterator item, const EnvOverrides& overrides) {
    return std::any_of(std::next(item), overrides.end(),
                       [item](const auto& later) { return later.first == item->first; });
}

}  // namespace

ExecBlock::ExecBlock(std::vector<std::string> strings) : strings_(std::move(strings)) {
    pointers_.reserve(strings_.size() + 1);
    // The pointers lead into the strings' own buffers, so strings_ must be in its final place
    // before this loop and stay unchanged afterwards.
    for (std::string& item : strings_) {
        pointers_.push_back(item.data());
    }
    pointers_.push_back(nullptr);
}

std::vector<std::string> overlay_environment(std::vector<std::string> entries,
                                             const EnvOverrides& overrides) {
    std::erase_if(entries,
                  [&](const std::string& entry) { return overridden(name_of(entry), overrides); });
    // Overrides A=1, B=2, A=3 append B=2, then A=3: the first A is skipped, so no name comes twice
    // from here.
    for (auto item = overrides.begin(); item != overrides.end(); ++item) {
        if (!replaced_later(item, overrides)) {
            entries.push_back(item->first + "=" + item->second);
        }
    }
    return entries;
}

std::vector<std::string> environment_with(const EnvOverrides& overrides) {
    return environment_with({}, overrides);
}

std::vector<std::string> environment_with(const std::vector<std::string>& removed,
                                          const EnvOverrides& overrides) {
    std::vector<std::string> entries;
    // `environ` itself can be null, as after clearenv().
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view name = name_of(*entry);
        if (std::find(removed.begin(), removed.end(), name) == removed.end()) {
            entries.emplace_back(*entry);
        }
    }
    return overlay_environment(std::move(entries), overrides);
}

bool valid_variable_name(std::string_view name) {
    // The explicit length keeps the NUL in the searched set; a plain literal would end before it.
    return !name.empty() && name.find_first_of(std::string_view("=\0", 2)) == std::string::npos;
}

}  // namespace posix
