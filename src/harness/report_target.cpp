/*
 * Turns a report name into the file to write, then sends the report's bytes there. open() resolves
 * symbolic links, looks at what the final name is and so settles the mode for the object's life:
 * publish() replaces the file as long as in_place_ is empty, append() writes through in_place_
 * when it holds a writer.
 */
#include "harness/report_target.hpp"

#include <system_error>

#include "platform/file_replace.hpp"

namespace harness {
namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path.
constexpr int most_links_followed = 40;

HarnessError reason(std::error_code error) {
    return run_broken(error.message(), error);
}

HarnessError reason(const platform::SystemError& error) {
    return reason(error.code);
}

// The file a chain of symbolic links ends at; the name itself when it is none. A
// dangling link ends at the name it points to, which writing then creates.
HarnessResult<fs::path> follow_links(fs::path path) {
    // The bound is inclusive: after 40 links the 41st look can still return a path, while one more
    // link, or a cycle such as a -> b -> a, ends in the error below.
    for (int followed = 0; followed <= most_links_followed; ++followed) {
        std::error_code error;
        // A missing name or an unreadable status ends the chain too; open() asks for the status
        // again and judges it there.
        if (fs::symlink_status(path, error).type() != fs::file_type::symlink || error) {
            return path;
        }
        fs::path link = fs::read_symlink(path, error);
        if (error) {
            return reason(error);
        }
        // A relative link counts from the directory holding it, not the working directory:
        // logs/last -> run.json gives logs/run.json.
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return reason(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

}  // namespace

HarnessResult<ReportTarget> ReportTarget::open(const fs::path& name) {
    auto followed = follow_links(name);
    if (auto* error = std::get_if<HarnessError>(&followed)) {
        return *error;
    }
    fs::path target = std::get<fs::path>(std::move(followed));
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (error) {
        // A missing parent directory gives this same code, so it passes here and is left for
        // publish() to report.
        if (error != std::errc::no_such_file_or_directory) {
            return reason(error);
        }
        return ReportTarget(name, target, platform::new_file_permissions());
    }
    if (fs::is_directory(status)) {
        return reason(std::make_error_code(std::errc::is_a_directory));
    }
    if (fs::is_regular_file(status)) {
        return ReportTarget(name, target, status.permissions());
    }
    platform::SystemResult<platform::FileWriter> opened =
        platform::FileWriter::open_existing(target);
    if (!opened) {
        return reason(opened.error());
    }
    // The permissions go unused in this mode; it is the writer set next that makes
    // replaced_whole() false.
    ReportTarget in_place(name, target, fs::perms::none);
    in_place.in_place_ = std::move(opened).value();
    return in_place;
}

std::optional<HarnessError> ReportTarget::publish(std::string_view document) const {
    const platform::SystemResult<void> replaced =
        platform::replace_file(target_, document, {permissions_, platform::DirectoryLink::follow});
    if (replaced) {
        return std::nullopt;
    }
    const std::string_view step = replaced.error().operation;
    // A failure in these steps concerns the directory, not the report itself, so the message names
    // it; a bare run.json has no parent path and shows ".".
    if (step == platform::replace_step::open_directory ||
        step == platform::replace_step::name_temporary ||
        step == platform::replace_step::create_temporary) {
        const fs::path directory = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
        return run_broken("cannot create a temporary file in " + directory.string() + ": " +
                              replaced.error().code.message(),
                          replaced.error().code);
    }
    return reason(replaced.error());
}

// Call only when replaced_whole() is false: in_place_ is dereferenced without a check.
std::optional<HarnessError> ReportTarget::append(std::string_view bytes) const {
    if (platform::SystemResult<void> written = in_place_->write_all(bytes); !written) {
        return reason(written.error());
    }
    return std::nullopt;
}

}  // namespace harness
