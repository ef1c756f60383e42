#include "rook/psyche_perch.hpp"

#include <system_error>

#include "rook/file_io.hpp"
#include "rook/printable.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

Error move_error(const fs::path& from, const fs::path& to, const std::error_code& error) {
    return Error{"cannot move " + printable(from.string()) + " to " + printable(to.string()) +
                 ": " + error.message(),
                 error};
}

// One entry of the flat tree into the nested one: a directory made as it was, unless
// there; anything else copied (a link as a link), unless something is there already.
void merge_entry(const fs::directory_entry& entry, const fs::path& target, std::error_code& error) {
    const fs::file_status status = entry.symlink_status(error);
    if (error) {
        return;
    }
    if (fs::is_directory(status)) {
        if (fs::create_directory(target, error)) {
            fs::permissions(target, status.permissions(), error);
        }
        return;
    }
    std::error_code unknown;
    if (fs::symlink_status(target, unknown).type() == fs::file_type::not_found) {
        fs::copy(entry.path(), target, fs::copy_options::copy_symlinks, error);
    }
}

// The flat tree laid over the nested one, whose entries are kept. By hand: the
// library's recursive copy refuses a directory that exists on some systems (MinGW).
void merge_tree(const fs::path& from, const fs::path& to, std::error_code& error) {
    merge_entry(fs::directory_entry(from), to, error);
    for (auto entry = fs::recursive_directory_iterator(from, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        merge_entry(*entry, to / entry->path().lexically_relative(from), error);
        if (error) {
            return;
        }
    }
}

// Rename fails across file systems or onto an existing directory; copying the tree
// over (existing nested entries kept) and removing the flat one then does the move.
Status copy_then_remove(const fs::path& from, const fs::path& to) {
    std::error_code error;
    merge_tree(from, to, error);
    if (!error) {
        fs::remove_all(from, error);
    }
    if (error) {
        return move_error(from, to, error);
    }
    return {};
}

}  // namespace

std::string psyche_id(std::string_view agent_id) {
    return std::string(agent_id) + "-psyche";
}

Perch psyche_perch(const fs::path& rookery, std::string_view agent_id) {
    return nested_perch(perch_in(rookery, agent_id), psyche_id(agent_id));
}

fs::path flat_psyche_dir(const fs::path& rookery, std::string_view agent_id) {
    return rookery / psyche_id(agent_id);
}

Status relocate_flat_psyche(const fs::path& rookery, std::string_view agent_id) {
    const fs::path flat = flat_psyche_dir(rookery, agent_id);
    std::error_code error;
    // Looks at the entry itself, so a link to a directory fails the directory test below. A
    // missing entry counts as success.
    const fs::file_status status = fs::symlink_status(flat, error);
    if (!fs::exists(status)) {
        return {};
    }
    if (!fs::is_directory(status)) {
        return Error{"legacy psyche perch " + printable(flat.string()) +
                     " is not a directory; left alone"};
    }
    const fs::path nested = psyche_perch(rookery, agent_id).dir;
    // A rename does not create parents, so nested/ must exist first; the psyche directory itself
    // is left for the rename to create.
    if (Status made = create_private_directories(nested.parent_path()); !made) {
        return made;
    }
    fs::rename(flat, nested, error);
    if (!error) {
        return {};
    }
    return copy_then_remove(flat, nested);
}

}  // namespace rook
