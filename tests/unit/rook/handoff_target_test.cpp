#include <gtest/gtest.h>

#include "rook/handoff_target.hpp"
#include "rook_sandbox.hpp"

namespace {

namespace fs = std::filesystem;

struct ManifestCase {
    const char* name;
    std::string manifest;
    std::optional<fs::path> candidate;
    friend void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }
};

class CandidateFromManifest : public testing::TestWithParam<ManifestCase> {};

TEST_P(CandidateFromManifest, IsRookExeInAnAbsoluteInstallPath) {
    EXPECT_EQ(rook::candidate_from_manifest(GetParam().manifest), GetParam().candidate);
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, CandidateFromManifest,
    testing::Values(
        // Absolute as this system has it: on Windows with a drive.
        ManifestCase{"names_install_dir", rook_test::manifest_naming(fs::absolute("/opt/bix")),
                     fs::absolute("/opt/bix") / "rook.exe"},
        ManifestCase{"not_json", "NOT JSON", std::nullopt},
        ManifestCase{"empty_text", "", std::nullopt},
        ManifestCase{"other_plugin_only",
                     R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})",
                     std::nullopt},
        // Relative or empty paths would resolve against the working directory.
        ManifestCase{"relative_install_path", rook_test::manifest_naming("bix"), std::nullopt},
        ManifestCase{"empty_install_path", rook_test::manifest_naming(""), std::nullopt}),
    [](const testing::TestParamInfo<ManifestCase>& info) { return info.param.name; });

class HandoffTarget : public testing::Test {
protected:
    rook_test::Sandbox sandbox;
    // Built from sandbox, so it must stay declared after it: members are initialised in
    // declaration order.
    fs::path running = sandbox.home() / "running" / "rook.exe";
    // Mutable because target() is const yet hands this stream over to be written to.
    mutable std::ostringstream refusals;

    void SetUp() override {
        fs::create_directories(running.parent_path());
        rook_test::write_file(running, "running");
    }

    std::optional<fs::path> target() const {
        return rook::handoff_target(sandbox.home(), running, refusals);
    }
};

TEST_F(HandoffTarget, NoneWithoutManifest) {
    EXPECT_FALSE(target());
}

TEST_F(HandoffTarget, NoneWhenInstallDirHasNoRookExe) {
    // The directory exists and the manifest names it, so the absent rook.exe is what leaves
    // nothing to offer.
    fs::create_directories(sandbox.home() / "empty_install_dir");
    sandbox.write_manifest_for(sandbox.home() / "empty_install_dir");
    EXPECT_FALSE(target());
}

TEST_F(HandoffTarget, NoneWhenCandidateIsTheRunningFile) {
    // Naming the running file's own directory makes the candidate the very file that is already
    // running.
    sandbox.write_manifest_for(running.parent_path());
    EXPECT_FALSE(target());
}

TEST_F(HandoffTarget, NoneWhenCandidateIsADirectory) {
    const fs::path install = sandbox.home() / "install";
    // This makes rook.exe itself a directory, so a check for mere existence would wrongly accept
    // it.
    fs::create_directories(install / "rook.exe");
    sandbox.write_manifest_for(install);
    EXPECT_FALSE(target());
}

// Identity is by location: a byte-identical copy elsewhere is another executable.
TEST_F(HandoffTarget, OffersACopyInAnotherDirectory) {
    const fs::path install = sandbox.home() / "install";
    fs::create_directories(install);
    fs::copy_file(running, install / "rook.exe");
    sandbox.write_manifest_for(install);
    EXPECT_EQ(target(), install / "rook.exe");
}

}  // namespace
