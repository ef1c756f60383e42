/*
 * Words the failure that adapt() reports for a non-zero termination status.
 */
#include "harness/descriptor.hpp"

namespace harness {

std::string non_zero_status_message(int status) {
    return "the test returned a termination value with a non-zero status code (" +
           std::to_string(status) + ") which indicates a failure";
}

}  // namespace harness
