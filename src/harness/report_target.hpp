// Where a report file goes, written as `tee` or a shell redirection would write it:
// a symbolic link is followed to its target, whose name it keeps; a device or FIFO
// is written in place; a regular file (or a new name) is replaced whole at each
// publish through a private temporary in its own directory (a unique name, created
// exclusively, given the file's permissions) renamed into place, so that readers
// and runs sharing the name only ever see complete documents, the last one
// published winning. A directory or anything else that cannot be written is
// refused. Errors come back as a HarnessError (the run is broken) giving the reason;
// the caller names the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "harness/harness_error.hpp"
#include "platform/file_writer.hpp"

namespace harness {

class ReportTarget {
public:
    // Resolves `name`; opens it at once when it is written in place.
    static HarnessResult<ReportTarget> open(const std::filesystem::path& name);

    // True for a regular file or a new name: publish() replaces it whole. False
    // for a device or FIFO: append() writes to it.
    bool replaced_whole() const { return !in_place_.has_value(); }

    std::optional<HarnessError> publish(std::string_view document) const;
    std::optional<HarnessError> append(std::string_view bytes) const;

    // The name as given.
    const std::filesystem::path& name() const { return name_; }

private:
    ReportTarget(std::filesystem::path name, std::filesystem::path target,
                 std::filesystem::perms permissions)
        : name_(std::move(name)), target_(std::move(target)), permissions_(permissions) {}

    std::filesystem::path name_;
    std::filesystem::path target_;  // the file written or replaced, links followed
    std::filesystem::perms permissions_;  // the permissions a replacement gets
    std::optional<platform::FileWriter> in_place_;
};

}  // namespace harness
