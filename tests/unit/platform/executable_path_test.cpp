/*
 * Checks how a program finds its own file, from two sides. One fixture builds a small tree of
 * programs, a data file, a directory and a link, and hands names and search paths made from it
 * straight to the resolver. The other starts a separate helper program through `process::run` and
 * compares what it prints with the helper's real path. Expected paths are canonical, so the
 * comparisons hold even where the scratch directory itself lies behind a link.
 */
#include <sys/stat.h>

#include "platform/executable_path.hpp"
#include "platform_fixture.hpp"
#include "process/process.hpp"

namespace {

namespace fs = std::filesystem;

// bin/tool and other/data are executable, bin/data is not; bin/link leads to bin/tool.
class ProgramNames : public platform_test::Scratch {
protected:
    void SetUp() override {
        // The directories come first, since writing a file does not create its parent. bin/sub
        // exists to show that a directory is not taken for a program.
        fs::create_directories(at("bin/sub"));
        fs::create_directories(at("other"));
        make(at("bin/tool"), 0700);
        make(at("bin/data"), 0600);
        make(at("other/data"), 0700);
        fs::create_symlink(at("bin/tool"), at("bin/link"));
    }

    // The mode is set by a separate chmod, so the umask has no say in it.
    static void make(const fs::path& path, mode_t mode) {
        platform_test::write_file(path, "#!/bin/sh\n");
        ::chmod(path.c_str(), mode);
    }

    // Builds a search path: absolute entries stay as they are, others are placed in the scratch
    // directory. {"/nowhere", "bin"} becomes "/nowhere:<scratch>/bin".
    std::string path_of(std::initializer_list<const char*> dirs) const {
        std::string path;
        for (const char* dir : dirs) {
            path += (path.empty() ? "" : ":") + (dir[0] == '/' ? std::string(dir) : at(dir).string());
        }
        return path;
    }

    // Throws when the file does not exist, so a missing expectation fails the test.
    fs::path real(const std::string& name) const { return fs::canonical(at(name)); }
};

TEST_F(ProgramNames, ANameWithASlashIsTheFileItNames) {
    EXPECT_EQ(platform::resolve_program_name(at("bin/tool").string(), std::nullopt), real("bin/tool"));
    EXPECT_EQ(platform::resolve_program_name(at("bin/link").string(), "/nowhere"), real("bin/tool"));
    EXPECT_EQ(platform::resolve_program_name(at("bin/sub/../tool").string(), std::nullopt),
              real("bin/tool"));
    EXPECT_FALSE(platform::resolve_program_name(at("bin/missing").string(), std::nullopt));
    // An existing directory is refused just as a missing file is.
    EXPECT_FALSE(platform::resolve_program_name(at("bin/sub").string(), std::nullopt));
}

TEST_F(ProgramNames, ABareNameIsSearchedAlongThePathAsExecWould) {
    EXPECT_EQ(platform::resolve_program_name("tool", path_of({"/nowhere", "bin"})), real("bin/tool"));
    EXPECT_EQ(platform::resolve_program_name("link", path_of({"bin"})), real("bin/tool"));
    // A file that may not be run is passed over, as exec passes it over.
    EXPECT_EQ(platform::resolve_program_name("data", path_of({"bin", "other"})), real("other/data"));
    // The only match lacks the execute bit, and the search has no later directory to go on to.
    EXPECT_FALSE(platform::resolve_program_name("data", path_of({"bin"})));
    EXPECT_FALSE(platform::resolve_program_name("sub", path_of({"bin"})));
}

TEST_F(ProgramNames, WithoutAnythingToGoByTheFileIsUnknown) {
    EXPECT_FALSE(platform::resolve_program_name("tool", std::nullopt));
    // An empty search path counts as none at all; it does not stand for the working directory.
    EXPECT_FALSE(platform::resolve_program_name("tool", ""));
    EXPECT_FALSE(platform::resolve_program_name("", path_of({"bin"})));
}

// The helper prints what the platform layer says its own file is. However it is
// started, the answer is its real file, or unknown; never another file.
class RunningExecutable : public platform_test::Scratch {
protected:
    const fs::path helper = fs::canonical(PRINT_RUNNING_EXECUTABLE);

    // Failure to run the helper is thrown, because a gtest assertion that returns early cannot be
    // used in a function with a result.
    static std::string run(const fs::path& program,
                           std::optional<fs::path> working_directory = std::nullopt) {
        process::Command command;
        command.program = program;
        command.working_directory = std::move(working_directory);
        command.time_limit = std::chrono::seconds(60);
        auto result = process::run(command);
        if (!result) {
            throw std::runtime_error(result.error().message());
        }
        return result->standard_output;
    }
};

TEST_F(RunningExecutable, IsTheHelpersOwnFileWhenStartedByItsPath) {
    EXPECT_EQ(run(helper), helper.string());
}

TEST_F(RunningExecutable, LooksThroughALinkToTheFileItself) {
    fs::create_symlink(helper, at("alias"));
    EXPECT_EQ(run(at("alias")), helper.string());
}

TEST_F(RunningExecutable, ResolvesARelativeStartAgainstTheStartingDirectory) {
    // The name holds only "./" and the file name, so it leads to the helper only from the helper's
    // own directory.
    EXPECT_EQ(run("./" + helper.filename().string(), helper.parent_path()), helper.string());
}

}  // namespace
