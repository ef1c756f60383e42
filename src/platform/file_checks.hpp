// What a file is to the user this process runs as: whether that user may execute it,
// and who owns it. Links are followed. The error of the system when the file cannot
// be examined.
#pragma once

#include <filesystem>
#include <string>

#include "platform/system_result.hpp"

namespace platform {

// Nothing when this process may execute `path`; else the system's reason.
SystemResult<void> check_may_execute(const std::filesystem::path& path);

struct Ownership {
    bool by_caller = false;         // the user this process runs as (effective user)
    bool by_administrator = false;  // the system's all-powerful user (root)
    std::string owner;              // the owner as messages name it, e.g. "uid 1000"
    bool writable_by_everyone = false;
};

SystemResult<Ownership> ownership_of(const std::filesystem::path& path);

}  // namespace platform
