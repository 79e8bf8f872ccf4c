// tessaly write: store a tuning file on the module.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "bus_access.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "facade_without_module.hpp"
#include "files.hpp"
#include "json_text.hpp"
#include "library_output.hpp"
#include "module/protocol.hpp"
#include "module_options.hpp"
#include "ovelin_tessaly.hpp"
#include "report.hpp"
#include "status_line.hpp"

namespace tessaly {

namespace {

namespace protocol = Ovelin::protocol;

// The library's fixed pacing of an update, in seconds.
constexpr double kFlagPause = protocol::kPauseAfterFlagUs / 1e6;
constexpr double kChecksumPause = protocol::kPauseAfterChecksumUs / 1e6;
constexpr double kFramePause = protocol::kPauseAfterFrameUs / 1e6;
constexpr double kPollPause = protocol::kPauseBeforePollUs / 1e6;
// The longest wait for a verdict: every poll comes after its own pause, and all polls are used up.
constexpr double kVerdictWait = protocol::kStatusPolls * kPollPause;
constexpr std::size_t kFrameBytes = protocol::kFramePayload;

// Whether a line starts with the given text.
bool startsWith(const std::string& line, const char* text) {
    // compare() cuts the range to the length of the line, so a line shorter than the text is
    // simply no match and nothing is thrown.
    return line.compare(0, std::strlen(text), text) == 0;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

// Follows an update through the lines that the library prints at each of its
// stages. The stages are certain; the count of frames sent within the frame
// stage is estimated from the 10 ms pause after each frame, and never shown
// complete before the library says that all data has been sent.
class UploadMonitor {
public:
    // `frames` counts full frames only, as runWrite() computes it; the shorter last frame is not
    // part of the estimate.
    explicit UploadMonitor(std::size_t frames) : frames_(frames) {}

    // Called with the library's lines while the status line's thread calls describe(), hence the
    // mutex in both. A line that matches nothing leaves the state as it was. Failure lines set a
    // verdict but leave the stage alone.
    void observe(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (line == protocol::upload_line::kFlagWritten) {
            stage_ = Stage::Checksum;
        } else if (line == protocol::upload_line::kChecksumWritten) {
            stage_ = Stage::Frames;
            // Set into the future, since the pause after the checksum comes before the first
            // frame. Until then the elapsed time in describe() is negative.
            since_ = Clock::now() + std::chrono::microseconds(protocol::kPauseAfterChecksumUs);
        } else if (line == protocol::upload_line::kAllSent) {
            stage_ = Stage::Verdict;
            since_ = Clock::now();
        } else if (line == protocol::upload_line::kSucceeded) {
            // Success leaves `verdict_` empty; only the flag records that the wait is over.
            decided_ = true;
        } else if (startsWith(line, protocol::upload_line::kVerifyFailed)) {
            verdict_ = "the module found that the data does not match its checksum";
        } else if (startsWith(line, protocol::upload_line::kTooLarge)) {
            verdict_ = "the module has no room for the data";
        } else if (line == protocol::upload_line::kNoVerdict) {
            verdict_ = "the module gave no verdict within " + seconds(kVerdictWait);
        }
        // One place turns any failure text into a decision, and a decision once made is never
        // taken back.
        decided_ = decided_ || !verdict_.empty();
    }

    // Nothing once the module's verdict is in: the waiting is over.
    std::string describe() {
        std::lock_guard<std::mutex> lock(mutex_);
        // An empty text makes StatusLine clear its line.
        if (decided_) {
            return {};
        }
        switch (stage_) {
        case Stage::Opening:
            return "storing: opening the update";
        case Stage::Checksum:
            return "storing: update opened, sending the checksum";
        case Stage::Frames: {
            // Clamped because `since_` may still lie ahead, and converting a negative double to an
            // unsigned type is undefined.
            const double elapsed = std::max(0.0, secondsSince(since_));
            const std::size_t sent = std::min(frames_, static_cast<std::size_t>(elapsed / kFramePause));
            // With 100 frames at 10 ms each, 3 s would allow 300; the first limit makes that 100,
            // the second shows 99. The time left is then one frame pause plus one poll pause, the
            // shortest wait for a verdict.
            const std::size_t shown = frames_ > 0 ? std::min(sent, frames_ - 1) : 0;
            return "storing: about " + std::to_string(shown) + " of " + std::to_string(frames_) +
                   " frames sent, at least " +
                   seconds(static_cast<double>(frames_ - shown) * kFramePause + kPollPause) + " left";
        }
        case Stage::Verdict: {
            // Polls come at multiples of the pause, so the remainder tells how far the current one
            // has run: with a pause of 5 s, 7 s of waiting leave 5 - 2 = 3 s.
            const double waited = secondsSince(since_);
            // The module is asked again after each further pause.
            const double next = kPollPause - std::fmod(waited, kPollPause);
            return "storing: all " + std::to_string(frames_) +
                   " frames sent, waiting for the module's verdict (next answer in " +
                   seconds(std::max(0.0, next)) + ")";
        }
        }
        // Every stage returns inside the switch; this only gives the path after it a value.
        return {};
    }

    // Which step failed, for the closing message.
    std::string failedStep() {
        std::lock_guard<std::mutex> lock(mutex_);
        // A verdict says more than the stage, so it wins. Without one, the last stage reached is
        // the step that failed, because a stage is left only when the library reports it done.
        if (!verdict_.empty()) {
            return verdict_;
        }
        switch (stage_) {
        case Stage::Opening:
            return "opening the update failed";
        case Stage::Checksum:
            return "sending the checksum failed";
        case Stage::Frames:
            return "sending the data frames failed";
        case Stage::Verdict:
            return "reading the module's verdict failed";
        }
        return {};
    }

private:
    // In the order of the update; observe() moves from one to the next as the library's lines
    // arrive.
    enum class Stage { Opening, Checksum, Frames, Verdict };

    std::mutex mutex_;
    const std::size_t frames_;
    Stage stage_ = Stage::Opening;
    // Its meaning follows the stage: when the first frame is due in Frames, when everything had
    // been sent in Verdict. The earlier stages do not use it.
    Clock::time_point since_ = Clock::now();
    // Why the module did not take the data; empty while undecided and after a success.
    std::string verdict_;
    bool decided_ = false;
};

// Asks on standard error; only "y" or "yes" is a yes, and the end of the
// input is a no, so that a script without --yes never writes by accident.
bool confirmed() {
    std::fputs("Continue? [y/N] ", stderr);
    std::fflush(stderr);
    char answer[64];
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
        // Ends the line of the question, so that the next message starts on a line of its own.
        std::fputc('\n', stderr);
        return false;
    }
    std::string word(answer);
    // Only the end is trimmed: "YES " is a yes, but " y" with a blank in front is a no.
    word.erase(word.find_last_not_of(" \t\r\n") + 1);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    return word == "y" || word == "yes";
}

// Works from the cheapest check to the one step that cannot be undone: arguments, the file and its
// JSON, the module's presence, compression, the question, and last the write. Each failure before
// writeJson() therefore leaves the stored tuning file alone. Failures leave as exceptions, so 0 is
// the only value returned.
int runWrite(const Invocation& invocation) {
    const ParsedArgs args = parseArgs(
        "write", withModuleOptions({{"yes", 'y', false}, {"raw", 0, false}}), invocation.args);
    if (args.positional().size() != 1) {
        // Index 1 exists here: the count is neither 1 nor 0 in that branch.
        throw UsageError("write", args.positional().empty() ? "no file given"
                                                            : "unexpected argument '" + args.positional()[1] + "'");
    }
    const std::string file = args.positional().front();
    if (file == "-" && !args.has("yes")) {
        throw UsageError("write", "a file from standard input needs --yes, since no answer can be read");
    }
    const ModuleTarget target = moduleTarget("write", args, invocation.argv);

    const std::string text = readInputFile(file);
    const std::string shownName = file == "-" ? std::string("standard input") : "'" + file + "'";
    // Filled in by inspectJson(); with --raw it is neither filled nor read.
    TuningLayout layout;
    std::string kind = "raw text, not checked";
    if (!args.has("raw")) {
        if (const auto problem = duringStep("checking " + shownName, [&] { return inspectJson(text, &layout); })) {
            // The problem is described with the bare file name or <stdin>, not with the quoted
            // `shownName` that the other messages use.
            throw Failure(describeProblem(file == "-" ? std::string("<stdin>") : file, *problem),
                          {"nothing was written"});
        }
        kind = layout.isObject ? "JSON, layout " + describeLayout(layout) : "JSON";
    }

    // The bus is first touched here, after the file has been read and, without --raw, has passed
    // the JSON check.
    requireBusNode(target.bus);
    requireModule(target.bus, checkModule(target.bus, false));

    std::vector<unsigned char> blob;
    // This blob serves the figures shown to the user and the frame count of the monitor;
    // writeJson() below is given the text, not the blob.
    const int zlibStatus = facadeWithoutModule()->compression(text, blob);
    if (zlibStatus != 0) {
        throw Failure("compressing " + shownName + " failed (zlib status " + std::to_string(zlibStatus) + ")");
    }
    // Full frames only; the remainder goes into the last frame. With 16-byte frames, 1000 bytes
    // make 62 frames and a last one of 8 bytes.
    const std::size_t frames = blob.size() / kFrameBytes;
    // Counts the fixed pauses only, so it is a lower estimate: 62 frames at 10 ms add 0.62 s to
    // the two opening pauses.
    const double sending = kFlagPause + kChecksumPause + static_cast<double>(frames) * kFramePause;

    // Printed with --yes too, so that a script's log shows what was about to be stored.
    say("about to store " + shownName + " on the module at 0x0c on " + describeTarget(target));
    sayHints({"text:       " + std::to_string(text.size()) + " bytes, " + kind,
              "compressed: " + std::to_string(blob.size()) + " bytes, sent in " + std::to_string(frames) +
                  " frames of " + std::to_string(kFrameBytes) + " bytes and a last frame of " + std::to_string(blob.size() % kFrameBytes) +
                  (blob.size() % kFrameBytes == 1 ? " byte" : " bytes"),
              "duration:   about " + seconds(sending) + " to send, then " + seconds(kPollPause) + " to " +
                  seconds(kVerdictWait) + " until the module's verdict",
              "This replaces the tuning file that the module stores now."});
    // With --yes the question is skipped altogether and standard input is not read for an answer.
    if (!args.has("yes") && !confirmed()) {
        throw Failure("not confirmed; nothing was written");
    }

    // Declared outside the block below because the status line's thread and the library's line
    // callback both refer to it, and failedStep() is asked after they are gone.
    UploadMonitor monitor(frames);
    int result;
    const Clock::time_point start = Clock::now();
    {
        // writeJson() keeps this thread busy until the update is over, so the line is redrawn from
        // the status line's own thread.
        StatusLine status([&] { return monitor.describe(); });
        // Feeds each line it is handed to the monitor, which is how the stages become known. Being
        // declared after `status`, it is destroyed first.
        LibraryOutput library(status, [&](const std::string& line) { monitor.observe(line); });
        Ovelin::OvelinUtils module(target.bus);
        result = module.writeJson(text);
        library.restore();
        // After a failure the empty text only clears the line, and the Failure below explains.
        // finish() also joins the redrawing thread.
        status.finish(result == 0 ? "stored: " + std::to_string(blob.size()) + " bytes in " +
                                        seconds(secondsSince(start))
                                  : std::string());
    }
    if (result != 0) {
        throw Failure("storing " + shownName + " failed: " + monitor.failedStep(),
                      {"the module may still hold its previous tuning file; 'tessaly read' shows what it stores"});
    }
    // Said in addition to the closing text of the status line, which appears only on a terminal.
    say("the module stored " + shownName + " (" + std::to_string(blob.size()) + " bytes compressed)");
    return 0;
}

}  // namespace

// The pauses and the frame size in this help are written out as text, while the code takes them
// from the protocol constants; a change there has to be repeated here.
extern const Command kWriteCommand = {
    "write",
    "store a tuning file on the module",
    "Usage: tessaly write [--bus N | --simulate] [--yes] [--raw] FILE\n"
    "\n"
    "Stores FILE on the camera module, in place of the tuning file it stores\n"
    "now. FILE must be JSON text (the parser's line and message say why not)\n"
    "unless --raw is given. The tool shows the size, the compressed size and\n"
    "the expected duration, and asks \"Continue? [y/N]\" on standard error; the\n"
    "end of the input counts as no. The update opens with a 1 s pause, sends\n"
    "the compressed text in 16-byte frames 10 ms apart, and then waits 5 s, or\n"
    "10 s, for the module's verdict. On a terminal, standard error shows the\n"
    "stage, the frames sent and the time left.\n"
    "\n"
    "Options:\n"
    "  -y, --yes            do not ask; for scripts\n"
    "      --raw            store FILE even when it is no JSON\n"
    "%MODULE%"
    "  -h, --help           show this help\n"
    "\n"
    "FILE \"-\" is standard input, and then needs --yes.\n"
    "\n"
    "Exit status: 0 when the module reported success, 1 when FILE could not\n"
    "be read or is no JSON, the write was not confirmed, the module is\n"
    "missing or the update failed, 2 for a wrong command line.\n",
    runWrite,
};

}  // namespace tessaly
