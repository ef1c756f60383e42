/*
 * Turns a directory tree into bounded text by walking it depth first. list_tree makes a
 * TreeListing for a single run(), which refuses a root that is no directory and then lets walk()
 * recurse. walk() collects and sorts a directory's entries before shown_path and kind_of describe
 * them. Each line passes through add(), which alone decides whether it is kept or only counted,
 * and run() ends the text with that count.
 */
#include "harness/sandbox_listing.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/file_reading.hpp"
#include "text/debug_repr.hpp"

namespace harness {
namespace {

namespace fs = std::filesystem;

// The first `count` bytes of the regular file at `path`, or why they could not be read.
// Read without following a link or waiting: what replaced the file since it was
// looked at can neither lead out of the tree nor hold the report up.
std::string first_bytes(const fs::path& path, std::size_t count) {
    const platform::SystemResult<std::string> bytes = platform::read_file_start(path, count);
    if (!bytes) {
        return "(not readable: " + bytes.error().code.message() + ")";
    }
    return text::quoted(*bytes);
}

std::string kind_of(const fs::path& path, fs::file_type type, const ListingBounds& bounds) {
    std::error_code error;
    switch (type) {
        case fs::file_type::directory:
            return "directory";
        case fs::file_type::regular: {
            const std::uintmax_t size = fs::file_size(path, error);
            if (error) {
                return "file";
            }
            std::string kind = "file, " + std::to_string(size) + " bytes";
            // An empty file is not opened. With the default bounds, a 100-byte file shows 64 bytes
            // and "...", a 64-byte file shows all of itself without dots, and a 5000-byte file
            // shows only its size.
            if (size > 0 && size <= bounds.small_file) {
                kind +=
                    ": " + first_bytes(path, std::min<std::uintmax_t>(size, bounds.first_bytes));
                if (size > bounds.first_bytes) {
                    kind += "...";
                }
            }
            return kind;
        }
        case fs::file_type::symlink: {
            const fs::path target = fs::read_symlink(path, error);
            return error ? "symbolic link" : "symbolic link -> " + text::quoted(target.string());
        }
        case fs::file_type::fifo:
            return "fifo";
        case fs::file_type::socket:
            return "socket";
        case fs::file_type::block:
            return "block device";
        case fs::file_type::character:
            return "character device";
        default:
            return "unknown kind";
    }
}

// A relative path as the listing shows it: plain when it is printable, quoted when not.
std::string shown_path(const fs::path& relative, bool directory) {
    std::string path = relative.generic_string() + (directory ? "/" : "");
    // A space counts as not plain because a space separates the path from its kind; a quote or
    // backslash does too, so a plain path cannot pass for a quoted one.
    const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f && c != '"' && c != '\\';
    });
    return plain ? path : text::quoted(path);
}

constexpr std::size_t counted_at_most = 10000;

class TreeListing {
public:
    TreeListing(const fs::path& root, const ListingBounds& bounds) : root_(root), bounds_(bounds) {}

    std::string run() {
        std::error_code error;
        // symlink_status does not follow links, so a root that is itself a link to a directory is
        // refused as "not a directory".
        const fs::file_status status = fs::symlink_status(root_, error);
        if (error || status.type() != fs::file_type::directory) {
            return "  (cannot be listed: " +
                   (error ? error.message() : std::string("not a directory")) + ")\n";
        }
        walk(root_);
        if (listed_ == 0 && left_out_ == 0 && text_.empty()) {
            return "  (empty)\n";
        }
        if (left_out_ > 0) {
            text_ += "  [... " + std::string(gave_up_ ? "at least " : "") +
                     std::to_string(left_out_) + " more entries not listed]\n";
        }
        // The move is explicit because returning a member would copy it; it leaves the object
        // spent.
        return std::move(text_);
    }

private:
    struct Entry {
        fs::path path;
        fs::file_type type;
    };

    void walk(const fs::path& directory) {
        std::error_code error;
        std::vector<Entry> entries;
        // On an error the entries read so far are kept: the note goes out first, then they are
        // listed as usual.
        for (fs::directory_iterator it(directory, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code type_error;
            // Links keep their own type here, so walk() never descends into one. An entry whose
            // type cannot be read is still listed, as "unknown kind".
            const fs::file_type type = it->symlink_status(type_error).type();
            entries.push_back({it->path(), type_error ? fs::file_type::unknown : type});
        }
        if (error) {
            add("  " + shown_path(directory.lexically_relative(root_), true) +
                " (not listed further: " + error.message() + ")\n");
        }
        // Directory iteration order is unspecified, so sorting is what makes the text repeatable.
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.path < b.path; });
        for (const Entry& entry : entries) {
            if (gave_up_) {
                return;
            }
            const bool directory_entry = entry.type == fs::file_type::directory;
            add("  " + shown_path(entry.path.lexically_relative(root_), directory_entry) + " " +
                kind_of(entry.path, entry.type, bounds_) + "\n");
            if (directory_entry) {
                walk(entry.path);
            }
        }
    }

    void add(const std::string& line) {
        // Once one line is left out, all later ones are, so the kept text has no gaps. With
        // max_text at 6144 and 6100 bytes held, a 60-byte line is left out, and so is a 20-byte
        // line after it.
        if (left_out_ > 0 || listed_ >= bounds_.max_entries ||
            text_.size() + line.size() > bounds_.max_text) {
            // Counting the rest of a vast tree would cost more than the count is worth.
            gave_up_ = ++left_out_ >= counted_at_most;
            return;
        }
        text_ += line;
        ++listed_;
    }

    const fs::path& root_;
    const ListingBounds& bounds_;
    std::string text_;
    std::size_t listed_ = 0;
    std::size_t left_out_ = 0;
    bool gave_up_ = false;
};

}  // namespace

std::string list_tree(const fs::path& root, const ListingBounds& bounds) {
    return TreeListing(root, bounds).run();
}

}  // namespace harness
