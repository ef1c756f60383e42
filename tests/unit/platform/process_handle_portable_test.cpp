// The portable handle cannot bind to its process: what it must refuse instead.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/process_facts.hpp"
#include "platform/process_handle.hpp"
#include "platform_fixture.hpp"
#include "support/spawned_process.hpp"
#include "support/support.hpp"

namespace {

using namespace std::chrono_literals;
using platform::ProcessHandle;
using support::SpawnedProcess;

// A process that runs another program under the same pid once `go` exists: to the
// portable handle it is no longer the process it was opened on.
class ChangedProgram : public platform_test::Scratch {
protected:
    const std::vector<std::string> later{"/bin/sleep", "30"};
    SpawnedProcess process{support::wait_for_file(at("go").string(), "exec /bin/sleep 30")};

    void change_program() {
        platform_test::write_file(at("go"), "");
        ASSERT_TRUE(
            support::eventually([&] { return platform::command_line(process.pid()) == later; }));
    }
};

TEST_F(ChangedProgram, IsNotSignalled) {
    auto handle = ProcessHandle::open(process.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    change_program();
    EXPECT_FALSE(handle->kill());
    EXPECT_FALSE(handle->ended_within(100ms)) << "a refused signal reached the process";
}

TEST_F(ChangedProgram, IsSignalledOnceConfirmed) {
    auto handle = ProcessHandle::open(process.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    change_program();
    ASSERT_TRUE(handle->confirm([&](const auto& seen) { return seen == later; }));
    EXPECT_TRUE(handle->kill());
    EXPECT_TRUE(handle->ended_within(10s));
}

}  // namespace
