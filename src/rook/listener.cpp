/*
 * Runs a listener from claiming its perch to its exit code. The set-up order matters: the inbox is
 * laid out and watched before the record is written and the perch marked ready, so a message sent
 * on seeing the marker finds a watch already running. After that a single loop turns each inbox
 * event into output or an exit code, and the ready marker is cleared on the way out.
 */
#include "rook/listener.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "rook/file_io.hpp"
#include "rook/inbox_watch.hpp"
#include "rook/invocation.hpp"
#include "rook/printable.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Owns the perch's `ready` marker for as long as the listener runs.
class ReadyClaim {
public:
    explicit ReadyClaim(const Perch& perch) : perch_(perch) {}
    ReadyClaim(const ReadyClaim&) = delete;
    ReadyClaim& operator=(const ReadyClaim&) = delete;
    ~ReadyClaim() { clear_ready(perch_); }

private:
    // Held by reference, so the perch must outlive the claim.
    const Perch& perch_;
};

int fail(const Error& error, Io io) {
    io.err << "poll: " << error.message << std::endl;
    return exit_code::failure;
}

// The body is escaped as a JSON string, so a message with line breaks still takes up one output
// line. Bytes that are not valid UTF-8 are replaced instead of making dump throw.
std::string message_line(const fs::path& file, const std::string& body) {
    const nlohmann::ordered_json event = {
        {"event", "message"}, {"file", file.filename().string()}, {"body", body}};
    return event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Moved aside after it was written out, so it is kept but never delivered twice.
void archive_delivered(const Perch& perch, const fs::path& file) {
    const fs::path archive = perch.dir / "delivered";
    // If the archive directory cannot be made or the rename fails, the file stays in the inbox and
    // listening goes on.
    if (create_private_directories(archive)) {
        std::error_code ignored;
        fs::rename(file, archive / file.filename(), ignored);
    }
}

bool deliver(const Perch& perch, const fs::path& file, Io io) {
    const std::optional<std::string> body = read_file(file, max_message_size);
    if (!body) {
        io.err << "poll: cannot read message " << printable(file.string()) << "; left in the inbox"
               << std::endl;
        return false;
    }
    io.out << message_line(file, *body) << std::endl;
    // The flush just before brings a failed write to light in the stream's state; the message is
    // then not archived.
    if (io.out) {
        archive_delivered(perch, file);
    }
    return true;
}

void announce_pulse(Io io) {
    io.out << "PULSE_TRIGGER" << std::endl;
}

std::optional<Clock::time_point> pulse_deadline(const ListenOptions& options) {
    if (!options.pulse_interval) {
        return std::nullopt;
    }
    // Computed afresh for each wait, so the interval runs from the latest event: with 60 seconds
    // and a message at second 50, the pulse comes around second 110.
    return Clock::now() + *options.pulse_interval;
}

int wait_for_events(InboxWatch& watch, const Perch& perch, const ListenOptions& options, Io io) {
    while (true) {
        const InboxEvent event = watch.next(pulse_deadline(options));
        if (const auto* message = std::get_if<NewMessage>(&event)) {
            // A message that could not be read does not use up the single event of a once run.
            if (deliver(perch, message->file, io) && options.once) {
                return exit_code::ok;
            }
        } else if (std::holds_alternative<TimedOut>(event)) {
            announce_pulse(io);
            return exit_code::ok;
        } else if (std::holds_alternative<Terminated>(event)) {
            return exit_code::terminated;
        } else {
            io.err << "poll: the inbox " << printable(perch.inbox().string()) << " disappeared"
                   << std::endl;
            return exit_code::failure;
        }
    }
}

}  // namespace

int listen_on(const Perch& perch, const InfoRecord& claim, const ListenOptions& options, Io io) {
    if (const Status laid_out = lay_out(perch); !laid_out) {
        return fail(laid_out.error(), io);
    }
    Result<InboxWatch> watch = InboxWatch::open(perch.inbox());
    if (!watch) {
        return fail(watch.error(), io);
    }
    if (const Status claimed = write_info(perch, claim); !claimed) {
        return fail(claimed.error(), io);
    }
    // Built before the marker is written, so the marker is also cleared when marking fails
    // part-way.
    const ReadyClaim ready(perch);
    if (const Status marked = mark_ready(perch); !marked) {
        return fail(marked.error(), io);
    }
    return wait_for_events(watch.value(), perch, options, io);
}

}  // namespace rook
