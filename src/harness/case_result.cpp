#include "harness/case_result.hpp"

namespace harness {

std::string to_string(const SourcePosition& position) {
    return position.file + ":" + std::to_string(position.line) + ":" +
           std::to_string(position.column);
}

}  // namespace harness
