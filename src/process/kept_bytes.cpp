/*
 * Fills a fixed head first and sends the rest to a sliding tail, counting what is cut; take()
 * joins the two.
 */
#include "process/kept_bytes.hpp"

#include <algorithm>

namespace process::detail {

// An odd bound gives its extra byte to the tail: 5 splits into 2 and 3.
KeptBytes::KeptBytes(std::size_t bound) : head_bound_(bound / 2), tail_bound_(bound - bound / 2) {}

void KeptBytes::append(std::string_view bytes) {
    std::size_t to_head = std::min(bytes.size(), head_bound_ - head_.size());
    head_.append(bytes.substr(0, to_head));
    bytes.remove_prefix(to_head);
    if (bytes.empty()) {
        return;
    }
    tail_.append(bytes);
    // Trimmed only once the window has doubled, so each byte is moved a bounded
    // number of times.
    if (tail_.size() >= 2 * tail_bound_) {
        // With a tail bound of 5, a tail of 12 loses its oldest 7.
        std::size_t excess = tail_.size() - tail_bound_;
        tail_.erase(0, excess);
        dropped_ += excess;
    }
}

std::string KeptBytes::take(std::uint64_t& dropped) && {
    // append may leave nearly twice the bound here, so the last trim happens now.
    if (tail_.size() > tail_bound_) {
        std::size_t excess = tail_.size() - tail_bound_;
        tail_.erase(0, excess);
        dropped_ += excess;
    }
    dropped = dropped_;
    if (dropped_ == 0) {
        return std::move(head_) + tail_;
    }
    return std::move(head_) + "\n[... " + std::to_string(dropped_) + " bytes omitted ...]\n" +
           tail_;
}

}  // namespace process::detail
