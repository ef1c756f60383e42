// Which process a case's run started: a run puts its child at the head of a process
// group of its own and tells the case's registry of that group, so the first group
// started under a witness is the pid of the one command run under it.
#pragma once

#include <atomic>
#include <memory>

#include "harness/case_context.hpp"
#include "platform/native.hpp"
#include "process/process_group.hpp"

namespace handoff_contract {

// Passes every group on to the registry it was given, keeping the first.
class GroupWitness final : public process::GroupRegistry {
public:
    explicit GroupWitness(process::GroupRegistry* next) : next_(next) {}

    void group_started(platform::ProcessId group) override {
        platform::ProcessId none = 0;
        first_.compare_exchange_strong(none, group);
        if (next_ != nullptr) {
            next_->group_started(group);
        }
    }
    void group_ended(platform::ProcessId group) override {
        if (next_ != nullptr) {
            next_->group_ended(group);
        }
    }

    // 0 until a run under it has started its child.
    platform::ProcessId first_group() const { return first_.load(); }

private:
    process::GroupRegistry* next_;
    std::atomic<platform::ProcessId> first_{0};
};

// A witness for the current case, held until the case ends (a group a run leaves
// behind is ended, and reported to it, only then), and the case's context with the
// witness in place of the case's own registry.
struct WitnessedContext {
    std::shared_ptr<GroupWitness> witness;
    harness::CaseContext context;
};

inline WitnessedContext witnessed_context() {
    WitnessedContext witnessed{nullptr, harness::current_case()};
    witnessed.witness = std::make_shared<GroupWitness>(witnessed.context.groups);
    harness::hold_until_case_ends(witnessed.witness);
    witnessed.context.groups = witnessed.witness.get();
    return witnessed;
}

}  // namespace handoff_contract
