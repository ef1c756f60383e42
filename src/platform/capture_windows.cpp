// Overlapped reads on the two read ends (the named pipes spawn_windows.cpp makes),
// waited on with the exit watch and the stop event in one WaitForMultipleObjects.
// Each stream has one read outstanding at a time; a read still outstanding when
// reading stops is cancelled and waited for, so its buffer outlives it.
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "platform/capture.hpp"
#include "platform/capture_rules.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"

namespace platform {

namespace {

constexpr DWORD read_size = 64 * 1024;

// One stream's outstanding read.
class StreamReader {
public:
    StreamReader(HANDLE pipe, CapturedStream stream) : pipe_(pipe), stream_(stream) {
        overlapped_.hEvent = event_.get();
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    ~StreamReader() { close(); }

    // An error when the event for the reads could not be made.
    std::error_code start() {
        if (pipe_ == nullptr) {
            return {};
        }
        if (!event_) {
            return windows::last_error_code();
        }
        return request();
    }

    bool open() const { return pipe_ != nullptr; }
    CapturedStream stream() const { return stream_; }
    HANDLE ready_handle() const { return event_.get(); }
    std::uint64_t total() const { return total_; }

    // Takes a finished read, if there is one, and asks for the next; at the end of
    // the stream (or on any failure of the pipe) the stream is closed.
    void take(const CaptureKeeper& keep) {
        DWORD count = 0;
        if (!open() || !pending_) {
            return;
        }
        if (!GetOverlappedResult(pipe_, &overlapped_, &count, FALSE)) {
            if (GetLastError() != ERROR_IO_INCOMPLETE) {
                pending_ = false;
                pipe_ = nullptr;
            }
            return;
        }
        pending_ = false;
        keep_read(count, keep);
        request();
    }

    // Whatever already sits in the pipe when reading stops, taken by size, so that
    // a background writer cannot keep it going.
    void take_buffered(const CaptureKeeper& keep) {
        if (!open()) {
            return;
        }
        finish_pending(&keep);
        DWORD available = 0;
        while (open() && PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr) &&
               available > 0) {
            if (!read_now(std::min(available, read_size), keep)) {
                break;
            }
        }
    }

    // Stops reading; a read that completed meanwhile is dropped.
    void close() {
        finish_pending(nullptr);
        pipe_ = nullptr;
    }

private:
    std::error_code request() {
        ResetEvent(event_.get());
        if (ReadFile(pipe_, buffer_.data(), read_size, nullptr, &overlapped_) ||
            GetLastError() == ERROR_IO_PENDING) {
            pending_ = true;
            return {};
        }
        pipe_ = nullptr;  // the writer has gone (ERROR_BROKEN_PIPE) or the pipe failed
        return {};
    }

    void finish_pending(const CaptureKeeper* keep) {
        if (!pending_) {
            return;
        }
        CancelIoEx(pipe_, &overlapped_);
        DWORD count = 0;
        const bool read = GetOverlappedResult(pipe_, &overlapped_, &count, TRUE) != FALSE;
        pending_ = false;
        if (read && keep != nullptr) {
            keep_read(count, *keep);
        }
    }

    bool read_now(DWORD size, const CaptureKeeper& keep) {
        ResetEvent(event_.get());
        DWORD count = 0;
        if (!ReadFile(pipe_, buffer_.data(), size, nullptr, &overlapped_) &&
            GetLastError() != ERROR_IO_PENDING) {
            return false;
        }
        if (!GetOverlappedResult(pipe_, &overlapped_, &count, TRUE) || count == 0) {
            return false;
        }
        keep_read(count, keep);
        return true;
    }

    void keep_read(DWORD count, const CaptureKeeper& keep) {
        if (count > 0) {
            total_ += count;
            keep(stream_, std::string_view(buffer_.data(), count));
        }
    }

    HANDLE pipe_;
    CapturedStream stream_;
    windows::UniqueHandle event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED overlapped_{};
    std::array<char, read_size> buffer_{};
    bool pending_ = false;
    std::uint64_t total_ = 0;
};

class CaptureLoop {
public:
    CaptureLoop(const CaptureSources& sources, const CaptureBounds& bounds,
                const CaptureKeeper& keep, const std::function<void()>& end_child)
        : output_(sources.output.native(), CapturedStream::output),
          error_(sources.error.native(), CapturedStream::error),
          exit_(sources.exit.ready_handle()),
          stop_(sources.stop != nullptr ? sources.stop->ready_handle() : nullptr),
          keep_(keep),
          rules_(bounds, end_child, result_) {
        for (StreamReader* reader : {&output_, &error_}) {
            if (std::error_code error = reader->start(); error && !result_.failure) {
                result_.failure = error;
            }
        }
    }

    CaptureOutcome run() {
        while (!rules_.finished(streams_closed())) {
            step();
        }
        if (!result_.interrupted && !result_.over_output_limit) {
            output_.take_buffered(keep_);
            error_.take_buffered(keep_);
        }
        result_.streams_left_open = rules_.streams_left_open(streams_closed());
        output_.close();
        error_.close();
        return result_;
    }

private:
    bool streams_closed() const { return !output_.open() && !error_.open(); }

    DWORD wait_timeout_ms() const {
        const std::optional<std::chrono::milliseconds> limit = rules_.wait_limit();
        if (!limit) {
            return INFINITE;
        }
        return static_cast<DWORD>(
            std::min<std::chrono::milliseconds::rep>(limit->count(), INFINITE - 1));
    }

    std::vector<HANDLE> waited_handles() const {
        std::vector<HANDLE> handles;
        for (const StreamReader* reader : {&output_, &error_}) {
            if (reader->open()) {
                handles.push_back(reader->ready_handle());
            }
        }
        if (!rules_.has_child_ended()) {
            handles.push_back(exit_);
        }
        if (stop_ != nullptr) {
            handles.push_back(stop_);
        }
        return handles;
    }

    static bool is_set(HANDLE handle) {
        return handle != nullptr && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    }

    void step() {
        const std::vector<HANDLE> handles = waited_handles();
        const DWORD timeout = wait_timeout_ms();
        if (handles.empty()) {
            Sleep(timeout);
        } else if (WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                          timeout) == WAIT_FAILED) {
            result_.failure = windows::last_error_code();
            return;
        }
        output_.take(keep_);
        error_.take(keep_);
        enforce_output_limit();
        if (!rules_.has_child_ended() && is_set(exit_)) {
            rules_.child_ended();
        }
        result_.interrupted = is_set(stop_);
        rules_.enforce_deadline();
    }

    // A flood is cut off at once: the child is ended and nothing more is read, so that
    // it costs no more than reading the limit did.
    void enforce_output_limit() {
        if (rules_.passed_output_limit(output_.total(), error_.total())) {
            output_.close();
            error_.close();
        }
    }

    StreamReader output_;
    StreamReader error_;
    HANDLE exit_;
    HANDLE stop_;
    const CaptureKeeper& keep_;
    CaptureOutcome result_;
    CaptureRules rules_;
};

}  // namespace

CaptureOutcome capture(const CaptureSources& sources, const CaptureBounds& bounds,
                       const CaptureKeeper& keep, const std::function<void()>& end_child) {
    return CaptureLoop(sources, bounds, keep, end_child).run();
}

}  // namespace platform
