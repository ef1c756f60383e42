/*
 * Puts a run's exit code and both captured streams, copied unescaped, into one line of failure
 * text.
 */
#include "handoff_contract/run_streams.hpp"

namespace handoff_contract {

std::string streams(const process::RunResult& run) {
    return "exit=" + std::to_string(run.exit_code) + " stderr='" + run.standard_error +
           "' stdout='" + run.standard_output + "'";
}

}  // namespace handoff_contract
