// This process's standard streams as a program run from a terminal or a pipeline
// meets them: whether they lead to a terminal or anywhere at all, writing to them
// without the C++ streams' buffers, and a reader that went away.
//
// Back ends: the POSIX one asks the descriptors 0-2; a broken pipe and an exceeded
// file size limit would otherwise end the process by a signal.
#pragma once

#include <string_view>

#include "platform/system_result.hpp"

namespace platform {

// Whether standard output is open: when it is not, whatever the process opens next
// could take its place.
bool standard_output_is_open();

// Whether standard output is a terminal.
bool standard_output_is_terminal();

// From now on, a reader of an output that went away, or an output that grew past the
// process's file size limit, makes the write fail instead of ending the process.
void report_lost_output_as_errors();

// Writes `bytes` to standard output straight away, unbuffered; the error when not
// all of them could be written.
SystemResult<void> write_standard_output(std::string_view bytes);

// Writes `text` to standard error straight away, unbuffered and at best effort: the
// last words of a process about to end at once, or of one that has nobody to tell.
void write_standard_error(std::string_view text) noexcept;

}  // namespace platform
