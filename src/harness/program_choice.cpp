/*
 * Decides which program file the tests run against and checks that it can be run. The command line
 * comes first, then the environment variable, then the path fixed at build time; the choice is
 * made absolute, its file name is compared with the expected one, and only then is the file itself
 * examined. Bad requests come back as usage errors, while a program that is absent or cannot be
 * run breaks the run.
 */
#include "harness/program_choice.hpp"

#include <cstdlib>
#include <system_error>

#include "platform/file_checks.hpp"
#include "text/utf8.hpp"

namespace harness {
namespace {

namespace fs = std::filesystem;

struct Named {
    std::string path;
    std::string source;  // how it was chosen, for messages
};

// The program named, nullopt when none is; an empty variable is a usage error, as an
// empty --program is, rather than a silent fall back to the built-in path.
HarnessResult<std::optional<Named>> named_program(
    const ProgramUnderTest& program, const std::optional<std::string>& from_command_line) {
    if (from_command_line) {
        return Named{*from_command_line, "--program"};
    }
    // getenv needs a null-terminated name, which std::string provides.
    const std::string variable(program.environment_variable);
    if (const char* value = std::getenv(variable.c_str()); value != nullptr) {
        if (*value == '\0') {
            return usage_error("the variable " + variable +
                               " is set but empty; unset it, or set it to the path of a " +
                               std::string(program.file_name));
        }
        return Named{value, "the variable " + variable};
    }
    if (!program.built_in.empty()) {
        return Named{std::string(program.built_in), "the path fixed at build time"};
    }
    // An empty optional inside a successful result: nothing was named, which is left to the caller
    // to report.
    return std::optional<Named>();
}

// Why a program cannot be run, and the system's error when one says so.
struct Unusable {
    std::string why;
    std::error_code cause;
};

// Why `path` cannot be run as the program under test, if it cannot.
std::optional<Unusable> unusable(const fs::path& path) {
    std::error_code error;
    // Follows symbolic links, so a link to a regular file passes the next test.
    const fs::file_status status = fs::status(path, error);
    if (error) {
        return Unusable{error.message(), error};
    }
    // Comes before the permission check because directories commonly carry execute permission too,
    // where it means search.
    if (!fs::is_regular_file(status)) {
        return Unusable{"not a regular file", {}};
    }
    if (platform::SystemResult<void> executable = platform::check_may_execute(path);
        !executable) {
        return Unusable{"not executable: " + executable.error().code.message(),
                        executable.error().code};
    }
    return std::nullopt;
}

}  // namespace

HarnessResult<fs::path> choose_program(
    const ProgramUnderTest& program, const std::optional<std::string>& from_command_line) {
    // Without an expected file name there is no program to choose: the result is an empty path,
    // and the environment variable is not consulted.
    if (program.file_name.empty()) {
        if (from_command_line) {
            return usage_error("--program: this executable tests no program");
        }
        return fs::path();
    }
    auto chosen = named_program(program, from_command_line);
    if (auto* error = std::get_if<HarnessError>(&chosen)) {
        return *error;
    }
    const std::optional<Named>& named = std::get<std::optional<Named>>(chosen);
    if (!named) {
        return run_broken("no program under test: none was fixed at build time; "
                          "give --program PATH or set " +
                          std::string(program.environment_variable));
    }
    std::error_code error;
    const fs::path given = text::path_from_utf8(named->path);
    // Relative paths are resolved against the current directory, then "." and ".." are removed
    // textually, without following links: "bin/../app" becomes "app" in that directory.
    fs::path path = fs::absolute(given, error).lexically_normal();
    if (error) {
        return run_broken("the program under test " + named->path + " (from " + named->source +
                              "): " + error.message(),
                          error);
    }
    // Compares the last component of the path as given, so for a link the link's own name counts.
    // A trailing slash leaves an empty file name and is refused.
    if (path.filename() != program.file_name) {
        return usage_error("the program under test must be a file named " +
                           std::string(program.file_name) + ", got " + path.string() + " (from " +
                           named->source + ")");
    }
    if (auto problem = unusable(path)) {
        return run_broken("the program under test " + path.string() + " (from " + named->source +
                              ") cannot be run: " + problem->why,
                          problem->cause);
    }
    return path;
}

}  // namespace harness
