// The portable back ends learn about a process by starting ps: such a start is a
// spawn like any other and must wait while descriptors that no child may take along
// are open (an executable being written, which would then fail to start with ETXTBSY).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "platform/process_facts.hpp"
#include "platform/spawn_lock.hpp"

namespace {

using namespace std::chrono_literals;

TEST(PortableProcessFacts, WaitWhileNoChildMayBeSpawned) {
    std::unique_lock held(platform::spawn_lock());
    std::future<std::optional<pid_t>> asked =
        std::async(std::launch::async, [] { return platform::parent_of(::getpid()); });
    EXPECT_EQ(asked.wait_for(300ms), std::future_status::timeout)
        << "ps was started while spawning was locked";
    held.unlock();
    EXPECT_EQ(asked.get(), ::getppid());
}

}  // namespace
