// The bytes of one captured stream that a run keeps: the first half of the bound as
// it arrives, and a window of the latest bytes for the second half; whatever falls
// out of the window is only counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace process::detail {

class KeptBytes {
public:
    explicit KeptBytes(std::size_t bound);

    void append(std::string_view bytes);

    // Every byte appended so far, kept or not.
    std::uint64_t total() const { return head_.size() + tail_.size() + dropped_; }

    // Head and tail, with the omission line between them when bytes were dropped;
    // `dropped` learns how many were.
    std::string take(std::uint64_t& dropped) &&;

private:
    std::size_t head_bound_;
    std::size_t tail_bound_;
    std::string head_;
    std::string tail_;
    std::uint64_t dropped_ = 0;
};

}  // namespace process::detail
