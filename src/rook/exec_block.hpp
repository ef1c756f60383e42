// The null-terminated array of C strings that execve and posix_spawn take, owning
// copies of its strings.
#pragma once

#include <string>
#include <vector>

namespace rook {

class ExecBlock {
public:
    explicit ExecBlock(std::vector<std::string> strings) : strings_(std::move(strings)) {
        pointers_.reserve(strings_.size() + 1);
        for (std::string& s : strings_) {
            pointers_.push_back(s.data());
        }
        pointers_.push_back(nullptr);
    }
    ExecBlock(const ExecBlock&) = delete;
    ExecBlock& operator=(const ExecBlock&) = delete;

    char* const* data() const { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

}  // namespace rook
