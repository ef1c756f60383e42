/*
 * Collects a listing of each directory tree a case gives up and, at the verdict, turns the
 * listings into report text while moving or deleting the trees it took over. released() adds
 * entries and settle() consumes them, both under one mutex. settle() also closes the collection: a
 * tree offered later stays with the caller.
 */
#include "harness/case_sandboxes.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "harness/sandbox_listing.hpp"
#include "tempdir/remove_tree.hpp"
#include "tempdir/temp_dir.hpp"

namespace harness {
namespace {

namespace fs = std::filesystem;

// A case name as part of a directory name: nothing that could make it a path.
std::string name_part(std::string_view case_name) {
    std::string part(case_name.substr(0, 80));
    std::replace_if(
        part.begin(), part.end(),
        [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20; }, '_');
    return part;
}

}  // namespace

bool CaseSandboxes::released(std::string_view kind, const fs::path& tree) {
    // Listed before the lock is taken, so that walking a large tree does not hold up other
    // threads.
    std::string listing = list_tree(tree);
    std::lock_guard lock(mutex_);
    if (settled_) {
        return false;
    }
    const bool take_over = keep_in_.has_value();
    released_.push_back({std::string(kind), tree, std::move(listing), take_over});
    return take_over;
}

std::string CaseSandboxes::settle(bool failed, std::string_view case_name) {
    std::lock_guard lock(mutex_);
    settled_ = true;
    std::optional<fs::path> kept_in;
    std::string keep_problem;
    // Without a tree to put in it, no directory is made, so a failed case leaves no empty one
    // behind.
    const bool keeping = failed && keep_in_ &&
                         std::any_of(released_.begin(), released_.end(),
                                     [](const Released& r) { return r.taken_over; });
    if (keeping) {
        auto made =
            tempdir::TempDir::create_in(*keep_in_, "handoff-kept-" + name_part(case_name) + "-");
        if (made) {
            kept_in = std::move(made).value().release();
        } else {
            keep_problem = made.error().message();
        }
    }
    std::string text;
    for (Released& sandbox : released_) {
        std::string where = sandbox.tree.string();
        if (sandbox.taken_over && kept_in) {
            const fs::path kept = *kept_in / sandbox.tree.filename();
            std::error_code moved;
            fs::rename(sandbox.tree, kept, moved);
            if (!moved) {
                where += " (kept as " + kept.string() + ")";
                // Moved away, so the removal below must skip it. After a failed rename the flag
                // stays set and the tree is deleted; its listing is still reported.
                sandbox.taken_over = false;
            } else {
                where += " (could not be kept: " + moved.message() + ")";
            }
        } else if (sandbox.taken_over && failed) {
            where += " (could not be kept: " + keep_problem + ")";
        }
        if (sandbox.taken_over) {
            (void)tempdir::remove_tree(sandbox.tree);
        }
        if (failed) {
            text += "sandbox " + sandbox.kind + " " + where + ", as the case let go of it:\n" +
                    sandbox.listing;
        }
    }
    released_.clear();
    return text;
}

}  // namespace harness
