// The sandboxes of one case as the case lets go of each: what it held at that moment
// (at a failed check, once the clean-up declared after it has run; else at the end of
// the case) for the failure report, and, when the run keeps the sandboxes of failed
// cases, the tree itself until the verdict is in. A tree is kept only for a failed
// case, in a directory of its own named after the case; every other tree taken over
// is removed. Safe to use from any thread.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

class CaseSandboxes {
public:
    // `keep_in`: the directory under which a failed case's trees are kept; absent:
    // never kept.
    explicit CaseSandboxes(std::optional<std::filesystem::path> keep_in = std::nullopt)
        : keep_in_(std::move(keep_in)) {}

    // The case lets go of `tree`, its sandbox `kind` ("home"): listed now. True when
    // this takes the tree over until settle(); never once settled.
    bool released(std::string_view kind, const std::filesystem::path& tree);

    // The verdict: the trees taken over are kept (failed) or removed (passed). For a
    // failed case, the text its report shows: each sandbox with where it is kept and
    // what it held; empty when it made none, and for a passed case.
    std::string settle(bool failed, std::string_view case_name);

private:
    struct Released {
        std::string kind;
        std::filesystem::path tree;
        std::string listing;
        bool taken_over = false;
    };

    std::mutex mutex_;
    std::optional<std::filesystem::path> keep_in_;
    std::vector<Released> released_;
    bool settled_ = false;
};

}  // namespace harness
