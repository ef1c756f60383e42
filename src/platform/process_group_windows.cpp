// A job object per child that leads a group; a process in a job starts its own
// children in it, so the job holds the whole tree. Ended members read exit code 137,
// what a shell reports for SIGKILL. The job is the group itself and is never reused,
// so ending it once the leader has been reaped reaches no other process.
#include <windows.h>

#include <system_error>
#include <utility>

#include "platform/exit_codes_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/process_group.hpp"
#include "platform/process_group_windows.hpp"

namespace platform {

using windows::killed_exit_code;

class ChildGroup::Owned {
public:
    explicit Owned(windows::UniqueHandle job) : job(std::move(job)) {}
    windows::UniqueHandle job;
};

ChildGroup::ChildGroup() = default;
ChildGroup::ChildGroup(ProcessId leader, std::unique_ptr<Owned> owned)
    : leader_(leader), held_(owned != nullptr), owned_(std::move(owned)) {}
ChildGroup::ChildGroup(ChildGroup&& other) noexcept
    : leader_(other.leader_),
      held_(std::exchange(other.held_, false)),
      owned_(std::move(other.owned_)) {}
ChildGroup& ChildGroup::operator=(ChildGroup&& other) noexcept {
    if (this != &other) {
        leader_ = other.leader_;
        held_ = std::exchange(other.held_, false);
        owned_ = std::move(other.owned_);
    }
    return *this;
}
ChildGroup::~ChildGroup() = default;

void ChildGroup::kill() const {
    if (held_) {
        TerminateJobObject(owned_->job.get(), killed_exit_code);
    }
}

void ChildGroup::kill_leaderless() const {
    kill();
}

SystemResult<windows::UniqueHandle> windows::make_job(bool ends_with_owner, Breakaway breakaway) {
    const auto refused = [] {
        return SystemError{windows::last_error_code(),
                           "make a job object", {}};
    };
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        return refused();
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (breakaway == Breakaway::allowed) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    }
    if (ends_with_owner) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    }
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
        return refused();
    }
    return job;
}

ChildGroup windows::owned_group(ProcessId leader, UniqueHandle job) {
    return ChildGroup(leader, std::make_unique<ChildGroup::Owned>(std::move(job)));
}

}  // namespace platform
