#include "rook_sandbox.hpp"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace rook_test {
namespace {

namespace fs = std::filesystem;

tempdir::TempDir new_temp_dir() {
    auto made = tempdir::TempDir::create("rook-test-");
    if (!made) {
        throw std::runtime_error(made.error().message());
    }
    return std::move(made).value();
}

}  // namespace

Sandbox::Sandbox() : home_(new_temp_dir()) {
    fs::create_directories(home() / ".claude" / "plugins");
}

void Sandbox::write_manifest(std::string_view text) const {
    write_file(manifest_file(*this), text);
}

void Sandbox::write_manifest_for(const fs::path& install_dir) const {
    write_manifest(manifest_naming(install_dir));
}

fs::path Sandbox::stage_copy() const {
    const fs::path install_dir = home() / "install";
    fs::create_directories(install_dir);
    const fs::path copy = install_dir / "rook.exe";
    if (const posix::SystemResult<void> copied = process::copy_executable(rook_exe(), copy);
        !copied) {
        throw std::runtime_error(copied.error().message());
    }
    return copy;
}

fs::path Sandbox::make_perch(std::string_view id, pid_t pid) const {
    const fs::path perch = rookery() / id;
    fs::create_directories(perch / "inbox");
    write_file(perch / "ready", "");
    write_file(perch / "info.json",
               R"({"rook_id":")" + std::string(id) +
                   R"(","started":"2026-04-19T00:00:00Z","mode":"listen","pid":)" +
                   std::to_string(pid) + R"(,"session_id":"test","state":"listener"})");
    return perch;
}

process::Command Sandbox::rook(std::vector<std::string> args) const {
    process::Command command;
    command.program = rook_exe();
    command.args = std::move(args);
    command.set_env("HOME", home().string())
        .set_env("USERPROFILE", home().string())
        .set_env("BIX_HOME", data_home().string())
        .set_env("BIX_TRAMPOLINE_GUARD", "0")
        .set_env("ROOK_HANDOFF_CHILD", "0")
        .set_env("ROOK_UNDER_WRAPPER", "0")
        .set_env("ROOK_SESSION_ID", "");
    command.time_limit = std::chrono::seconds(30);
    return command;
}

fs::path manifest_file(const Sandbox& sandbox) {
    return sandbox.home() / ".claude" / "plugins" / "installed_plugins.json";
}

fs::path rook_exe() {
    return ROOK_EXE_PATH;
}

void write_file(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

bool exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string manifest_naming(const fs::path& install_dir) {
    const nlohmann::json manifest = {
        {"version", 2},
        {"plugins",
         {{"bix@kettle", nlohmann::json::array({{{"installPath", install_dir.string()},
                                                 {"version", "test-bin-b"},
                                                 {"scope", "user"}}})}}}};
    return manifest.dump();
}

process::RunResult run_or_fail(const process::Command& command) {
    auto outcome = process::run(command);
    if (!outcome) {
        throw std::runtime_error(outcome.error().message());
    }
    return std::move(outcome).value();
}

}  // namespace rook_test
