// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly write: store a tuning file on the module.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/signals.hpp"
#include "cli/status_line.hpp"
#include "commands/command_checks.hpp"
#include "commands/registry.hpp"
#include "module/backup.hpp"
#include "module/bus_access.hpp"
#include "module/exchange_fault.hpp"
#include "module/module_options.hpp"
#include "module/stored_text.hpp"
#include "module/transfer_timing.hpp"
#include "ovelin_tessaly.hpp"
#include "src/diff/diff_text.hpp"
#include "src/exchange/backup.hpp"
#include "src/exchange/facade_without_module.hpp"
#include "src/exchange/upload.hpp"
#include "src/module/protocol.hpp"

namespace tessaly {

namespace {

namespace protocol = Ovelin::protocol;

// Follows an update through the stages that the library's lines tell
// (src/exchange/upload.hpp). The stages are certain; the count of frames
// sent within the frame stage is estimated from the 10 ms pause after each
// frame, and never shown complete before the library says that all data
// has been sent.
class UploadMonitor {
public:
    using Stage = exchange::UploadStages::Stage;
    using Verdict = exchange::UploadStages::Verdict;

    // Stores a text on the module while guarding the one already there. runWrite() sets the order:
    // the new text is checked and compressed, the stored one is read and compared, the user is
    // asked, the backup is saved, and only then does upload() send the data and verifyStored()
    // read it back. WriteRequest, Payload, StoredBefore and BackupNote carry results from step to
    // step. During the upload, the library's lines feed this monitor and the status line asks it
    // for words, so its state is kept under a lock. A step that fails throws, which keeps the
    // later ones from running.
    explicit UploadMonitor(std::size_t frames) : frames_(frames) {}

    // The lock covers the stage and its start time together, so that describe() cannot pair a new
    // stage with the old time. The time is set only when the stage changes; further lines within a
    // stage do not restart it.
    void observe(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Stage before = stages_.stage();
        stages_.observe(line);
        if (stages_.stage() != before && stages_.stage() == Stage::Frames) {
            // The start lies ahead by the pause that follows the checksum, since no frame goes out
            // during it. Counting from now would put the estimate ahead of the module by that
            // pause.
            since_ = Clock::now() + std::chrono::microseconds(protocol::kPauseAfterChecksumUs);
        } else if (stages_.stage() != before && stages_.stage() == Stage::Verdict) {
            // From here since_ times the wait for the verdict, from which describe() works out
            // when the module is asked next.
            since_ = Clock::now();
        }
    }

    // Nothing once the module's verdict is in: the waiting is over.
    std::string describe() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stages_.verdict() != Verdict::None) {
            return {};
        }
        switch (stages_.stage()) {
        case Stage::Opening:
            return "storing: opening the update";
        case Stage::Checksum:
            return "storing: update opened, sending the checksum";
        case Stage::Frames: {
            // With a pause of 10 ms a frame and 500 frames, two seconds into the stage give about
            // 200 frames sent and 300 left. The subtraction below is unsigned and relies on the
            // estimate never passing frames_.
            const auto shown = static_cast<std::size_t>(estimatedSteps(secondsSince(since_), kFramePause, frames_));
            return "storing: about " + std::to_string(shown) + " of " + std::to_string(frames_) +
                   " frames sent, at least " + secondsText(secondsLeftToSend(frames_ - shown)) + " left";
        }
        case Stage::Verdict:
            // The module is asked again after each further pause.
            return "storing: all " + std::to_string(frames_) +
                   " frames sent, waiting for the module's verdict (next answer in " +
                   secondsText(secondsToNextPoll(secondsSince(since_))) + ")";
        }
        return {};
    }

    // Which step failed, for the closing message.
    std::string failedStep() {
        std::lock_guard<std::mutex> lock(mutex_);
        // A verdict says more than a stage, so it is looked at first. Without one, the stage
        // reached last tells where the update stopped.
        switch (stages_.verdict()) {
        case Verdict::ChecksumMismatch:
            return "the module found that the data does not match its checksum";
        case Verdict::NoRoom:
            return "the module has no room for the data";
        case Verdict::LostContact:
            return "lost contact with the module while waiting for its verdict";
        case Verdict::NoVerdict:
            // The status word is added only if the module gave one.
            return "the module gave no verdict within " + secondsText(kVerdictWait) +
                   (stages_.status() ? " (its status: " + hexWord(*stages_.status()) + ")" : std::string());
        case Verdict::None:
        case Verdict::Stored:
            break;
        }
        switch (stages_.stage()) {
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
    std::mutex mutex_;
    const std::size_t frames_;
    exchange::UploadStages stages_;
    // Only a first value: describe() uses the time in the Frames and Verdict stages alone, and
    // observe() sets it on entering either.
    Clock::time_point since_ = Clock::now();
};

// What the command line asks for.
struct WriteRequest {
    std::string file;
    std::string shownName;  // for messages: 'FILE' or standard input
    bool yes = false;
    bool raw = false;
    bool repair = false;
    bool force = false;
    // On unless --no-backup is given. Without it the stored file is not even read, so there is no
    // comparison with it either.
    bool backup = true;
    bool verify = true;
    ModuleTarget target;
};

// The text to store, checked, and its compressed form: compressed once, for
// the preview and for the upload alike.
struct Payload {
    // What is compressed and later compared with the read-back. After --repair this is the
    // repaired text, not the bytes of FILE.
    std::string text;
    std::string kind;
    std::string libcamera = "not checked";  // the check's summary
    // upload() passes this on as a mutable buffer, which is why it takes the payload by non-const
    // reference.
    std::vector<unsigned char> blob;
};

// The previous tuning file's backup, for the messages that name it.
struct BackupNote {
    // Either path and restore are set or why is; keepBackup() sees to that, and line() relies on
    // it.
    std::optional<std::string> path;
    std::string restore;  // with a path: the command that restores it
    std::string why;      // without a path: why there is none

    // One sentence for the hints of a failure after the upload has begun, so that the user learns
    // in each case whether a backup can be put back.
    std::string line() const {
        return path ? "the backup of the previous tuning file is " + *path + "; restore it with: " + restore : why;
    }
};

std::vector<OptionSpec> writeOptions() {
    return withModuleOptions({
        {"yes", 'y', nullptr, "do not ask; for scripts"},
        {"raw", 0, nullptr,
         "store FILE even when it is no JSON, unchecked (but\n"
         "never an empty or blank text)"},
        {"repair", 0, nullptr, "remove trailing commas from FILE first, naming the lines"},
        {"no-backup", 0, nullptr, "do not keep the module's tuning file first"},
        {"no-verify", 0, nullptr, "do not read the file back after the update"},
    });
}

WriteRequest parseRequest(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    if (args.positional().size() != 1) {
        throw UsageError("write", args.positional().empty() ? "no file given"
                                                            : "unexpected argument '" + args.positional()[1] + "'");
    }
    WriteRequest request;
    request.file = args.positional().front();
    request.yes = args.has("yes");
    request.raw = args.has("raw");
    request.repair = args.has("repair");
    request.force = args.has("force");
    request.backup = !args.has("no-backup");
    request.verify = !args.has("no-verify");
    if (request.file == "-" && !request.yes) {
        throw UsageError("write", "a file from standard input needs --yes, since no answer can be read");
    }
    // For messages only; reading still goes by file, where "-" means standard input.
    request.shownName = request.file == "-" ? std::string("standard input") : "'" + request.file + "'";
    request.target = moduleTarget("write", args, invocation.argv);
    return request;
}

Payload preparePayload(const WriteRequest& request) {
    Payload payload;
    const std::string shownFile = request.file == "-" ? std::string("<stdin>") : request.file;
    payload.text = readInputFile(request.file);
    // The module would store such a text, but give back nothing that a
    // download can tell from a failure: every later read would fail.
    if (payload.text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) {
        // The search finds nothing in an empty text as well as in a blank one, so one test covers
        // both. It stands before the branch for --raw, so that option does not get round it.
        throw Failure(request.shownName + (payload.text.empty() ? " is empty" : " holds only blanks") +
                          ", which the module could not give back as a tuning file",
                      {"nothing was written to the module"});
    }
    // Stays for --raw, which skips the block below; otherwise it is replaced there.
    payload.kind = "raw text, not checked";
    if (!request.raw) {
        duringStep("checking " + request.shownName, [&] {
            // The text is moved into the document, so payload.text must not be used until the last
            // line of this step puts the document's text back. That text can differ from the one
            // read, as --repair removes commas.
            const std::unique_ptr<Document> document =
                prepareTuningText(shownFile, std::move(payload.text), request.repair, request.force);
            const TuningLayout layout = layoutOf(*document);
            payload.kind = layout.isObject ? "JSON, layout " + describeLayout(layout) : "JSON";
            payload.libcamera = checkBeforeWrite(shownFile, *document, request.force);
            payload.text = document->text();
        });
    }
    // Compressing needs no module, so it is done before the bus is looked at. Zero is zlib's value
    // for success.
    const int zlibStatus = exchange::facadeWithoutModule()->compression(payload.text, payload.blob);
    if (zlibStatus != 0) {
        throw Failure("compressing " + request.shownName + " failed (zlib status " + std::to_string(zlibStatus) +
                      ")");
    }
    return payload;
}

// The stored size that a backup has to read; nullopt when nothing is stored.
// A size that could not be read is no answer: the write stops, since the
// module may well store a file that would then be lost without a backup.
std::optional<std::uint32_t> storedSizeToBackUp(const WriteRequest& request, const ModuleCheck& check) {
    if (check.sizeFailed) {
        throw Failure("reading the stored size on " + describeTarget(request.target) +
                          " failed: " + transferCause(check.sizeError),
                      {"nothing was written to the module, which keeps its tuning file",
                       "a failed transfer can be passing: try the same command again"});
    }
    if (check.storedSize && *check.storedSize == protocol::kNothingStored) {
        return std::nullopt;
    }
    // With neither a failure nor a size, 0 is returned instead of nullopt. nullopt would mean that
    // nothing is stored, and readBackup() would then skip the backup.
    return check.storedSize.value_or(0);
}

void showPreview(const WriteRequest& request, const Payload& payload, const std::vector<std::string>& changes) {
    const std::size_t size = payload.blob.size();
    const std::size_t frames = pacedFrames(size);
    std::string duration = "about ";
    duration += secondsText(sendingSeconds(size)) + " to send, then " + secondsText(kPollPause) + " to " +
                secondsText(kVerdictWait) + " until the module's verdict";
    // The read-back is timed by the compressed size, since that is the form in which the module
    // sends the data.
    if (request.verify) {
        duration += ", and " + secondsText(downloadSeconds(size)) + " to read it back";
    }
    say("about to store " + request.shownName + " on the module at " + moduleAddress() + " on " + describeTarget(request.target));
    // The last frame is what remains after the full ones. For a size that is an exact multiple of
    // kFrameBytes the line speaks of a last frame of 0 bytes.
    std::vector<std::string> lines = {
        "text:       " + std::to_string(payload.text.size()) + " bytes, " + payload.kind,
        "compressed: " + std::to_string(size) + " bytes, sent in " + std::to_string(frames) + " frames of " +
            std::to_string(kFrameBytes) + " bytes and a last frame of " + std::to_string(size % kFrameBytes) +
            (size % kFrameBytes == 1 ? " byte" : " bytes"),
        "duration:   " + duration,
        "libcamera:  " + payload.libcamera};
    lines.insert(lines.end(), changes.begin(), changes.end());
    lines.emplace_back("This replaces the tuning file that the module stores now.");
    sayHints(lines);
}

// What the new text changes against the stored one, for the preview.
std::vector<std::string> changesToShow(const WriteRequest& request, const Payload& payload,
                                       const std::optional<std::string>& stored) {
    // Has to come before the test of `stored`, which is empty with --no-backup too. The other way
    // round, the preview would claim that the module stores nothing.
    if (!request.backup) {
        return {"changes:    not compared with the module's tuning file (--no-backup)"};
    }
    if (!stored) {
        return {"changes:    none to show, since the module stores no tuning file now"};
    }
    // At most kShownChanges is handed on as the limit, so that a wholly different file does not
    // flood the preview.
    return duringStep("comparing with the stored tuning file",
                      [&] { return changesOnModule(*stored, payload.text, kShownChanges); });
}

// The module's tuning file as text, for the backup and the read-back, with a
// status line of its own: the download, which says what it found when it
// gave no text.
StoredDownload downloadForWrite(const ModuleTarget& target, const std::string& what,
                                std::optional<std::uint32_t>* version, std::optional<std::uint32_t> size) {
    const Clock::time_point start = Clock::now();
    // The status line calls back into `what` and `start`. Both exist before it is made and outlive
    // it, which has to stay so if these lines are moved.
    StatusLine status([&] { return what + ": " + secondsText(secondsSince(start)); });
    StoredDownload download;
    try {
        // A download without text is no exception here: its outcome and cause are returned, and
        // each caller decides what they mean for the write.
        download = downloadStoredText(target, what, status, version, size,
                                      "the module announces more than can be held");
    } catch (const Failure& e) {
        // Names the step in front of the cause and passes the hints on, which a caller may
        // replace.
        throw Failure(what + " failed: " + e.what(), e.hints());
    }
    status.finish({});
    return download;
}

// The module's tuning file, read before the question: for the summary of
// what the write changes, and as the backup that keepBackup() keeps.
struct StoredBefore {
    std::optional<std::string> text;  // nothing when the module stores no tuning file or --no-backup
    std::optional<std::uint32_t> version;
};

StoredBefore readBackup(const WriteRequest& request, std::optional<std::uint32_t> backupBytes) {
    StoredBefore stored;
    // Both cases return an empty StoredBefore; keepBackup() tells them apart again by the request.
    if (!request.backup || !backupBytes) {
        return stored;
    }
    // Refers into the result, so the version that the download fills in is returned along with the
    // text.
    std::optional<std::uint32_t>& version = stored.version;
    StoredDownload download;
    try {
        download = downloadForWrite(request.target, "reading the backup", &version, backupBytes);
    } catch (const Failure& e) {
        // Replaces the hints that came with the failure. At this point it matters most that the
        // module has not been changed.
        throw Failure(e.what(), {"nothing was written to the module"});
    }
    // Only a module that stores nothing readable may be written without a
    // backup; after a failed transfer it still holds its file.
    const std::string nothingWritten = "nothing was written to the module";
    const std::string noBackup = ", so there is nothing to back up: --no-backup stores without a backup";
    // There is no default, so that a compiler can warn when an outcome is added and not handled
    // here.
    switch (download.outcome) {
    case StoredDownload::Outcome::Text:
        break;
    case StoredDownload::Outcome::Failed:
        throw Failure("reading the backup failed: " + download.cause,
                      {nothingWritten + ", which keeps its tuning file",
                       "a failed transfer can be passing: try the same command again"});
    case StoredDownload::Outcome::NothingStored:
        throw Failure("reading the backup failed: " + download.cause,
                      {nothingWritten, "its size register says that it stores nothing" + noBackup});
    case StoredDownload::Outcome::NoInflate:
        throw Failure("reading the backup failed: " + download.cause,
                      {nothingWritten, "the data that it stores does not inflate" + noBackup});
    case StoredDownload::Outcome::Empty:
        throw Failure("reading the backup failed: " + download.cause,
                      {nothingWritten, "the data that it stores is an empty text" + noBackup});
    }
    // Only the Text outcome gets here, as every other case throws. A missing text in the result
    // therefore means --no-backup or a module that stores nothing.
    stored.text = std::move(download.text);
    return stored;
}

// Writes the text read earlier to a file. Reading and keeping are separate steps so that a
// question answered with no leaves no backup file behind.
BackupNote keepBackup(const WriteRequest& request, const StoredBefore& stored) {
    BackupNote note;
    if (!request.backup) {
        note.why = "no backup was taken (--no-backup)";
        return note;
    }
    // With backups on, a missing text can only mean that the module stores nothing, since
    // readBackup() throws for a text it could not get.
    if (!stored.text) {
        say("the module stores no tuning file now, so no backup is needed");
        note.why = "the module stored no tuning file before";
        return note;
    }
    try {
        note.path = exchanged([&] {
            return exchange::saveBackup(*stored.text,
                                        exchange::backupBusLabel(request.target.bus, request.target.simulated),
                                        stored.version);
        });
        note.restore = restoreCommand(*note.path, request.target);
    } catch (const Failure& e) {
        // Thrown before upload() is called, so a backup that cannot be saved also stops the write.
        throw Failure(e.what(), {"nothing was written to the module, which keeps its tuning file",
                                 "make room for the backup, or set XDG_STATE_HOME to a folder where it can be kept"});
    }
    // Said before the upload starts, so that the path is on the screen even if the program is
    // ended in the middle of it.
    say("backup of the tuning file that the module stores now: " + *note.path);
    return note;
}

// Sends the blob through the library's Device, as writeJson does after its
// compression (the Device takes the blob as a mutable buffer). From the
// update flag to the verdict, a first interrupting signal is held and a
// second one abandons the update.
void upload(const WriteRequest& request, Payload& payload, const BackupNote& backup) {
    // Lives outside the block below because failedStep() is still needed after the status line is
    // gone, and because the status line calls it.
    UploadMonitor monitor(pacedFrames(payload.blob.size()));
    exchange::Upload result;
    const Clock::time_point start = Clock::now();
    {
        StatusLine status([&] { return monitor.describe(); });
        HoldNotice notice;
        // The texts are complete before signals are held, since putting strings together allocates
        // memory, which a signal handler must not do. On a terminal the line break first leaves
        // the unfinished progress line. The seconds left go between this text and warningTail.
        notice.warning = std::string(StatusLine::onTerminal() ? "\n" : "") +
                         "tessaly: the module is being updated; stopping now may leave it without a usable "
                         "tuning file; up to ";
        notice.warningTail = " s left; a second Ctrl-C abandons the update";
        // Carries the restore command itself, because an abandoned update does not come back to
        // the failure message at the end of this function.
        notice.abandoned = "tessaly: update abandoned; the module may hold no usable tuning file" +
                           (backup.path ? "; restore the backup with: " + backup.restore : std::string());
        exchange::UploadOptions options;
        options.lines = [&](const std::string& line) {
            // The monitor first, so that the progress line drawn again
            // below the printed line shows the stage that it announces.
            monitor.observe(line);
            status.printLine(line);
        };
        options.starting = [&] {
            // The latest end expected: the whole sending time plus the longest wait for a verdict,
            // counted from the start. The sum is in fractional seconds, and the cast turns it into
            // the ticks of Clock that a time point needs.
            notice.end = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(sendingSeconds(payload.blob.size()) + kVerdictWait));
            holdInterrupts(notice);
        };
        // The counterpart of holdInterrupts() above; leaving it out would keep signals held during
        // the read-back.
        options.ended = releaseInterrupts;
        result = exchange::storeBlob(request.target.bus, payload.blob, options);
        // A failed update ends the line without words, as the failure thrown below tells the
        // reason.
        status.finish(result.stored ? "stored: " + std::to_string(payload.blob.size()) + " bytes in " +
                                          secondsText(secondsSince(start))
                                    : std::string());
    }
    if (!result.stored) {
        // The update can fail before or after the module gives up its old file, so the hints
        // promise neither: they give the command that shows what is stored, and the state of the
        // backup.
        throw Failure("storing " + request.shownName + " failed: " + monitor.failedStep(),
                      {"the module may still hold its previous tuning file; to see what it stores: " +
                           moduleCommand("read", request.target),
                       backup.line()});
    }
}

void verifyStored(const WriteRequest& request, const Payload& payload, const BackupNote& backup) {
    StoredDownload download;
    try {
        // Expects the size of the blob just sent, and needs no version word, hence the null
        // pointer.
        download =
            downloadForWrite(request.target, "reading back", nullptr, static_cast<std::uint32_t>(payload.blob.size()));
    } catch (const Failure& e) {
        throw Failure("the module reported success, but " + std::string(e.what()), {backup.line()});
    }
    // A failed transfer says nothing about the stored data, so the hint is to read again. The
    // other outcomes without text, handled next, mean that something was learnt and it is not the
    // file.
    if (download.outcome == StoredDownload::Outcome::Failed) {
        throw Failure("the module reported success, but reading back failed: " + download.cause,
                      {"a failed transfer can be passing; to read what the module stores again: " +
                           moduleCommand("read", request.target),
                       backup.line()});
    }
    if (download.outcome != StoredDownload::Outcome::Text) {
        throw Failure("the module reported success, but reading back failed: " + download.cause, {backup.line()});
    }
    const std::string& stored = download.text;
    // Compares the inflated texts, not the compressed bytes, so it also covers the step of
    // unpacking.
    if (stored != payload.text) {
        throw Failure("the module reported success, but what it stores differs from " + request.shownName +
                          " (" + std::to_string(stored.size()) + " bytes read back, " +
                          std::to_string(payload.text.size()) + " sent)",
                      {backup.line()});
    }
}

int runWrite(const Invocation& invocation) {
    const WriteRequest request = parseRequest(invocation);
    Payload payload = preparePayload(request);

    requireBusNode(request.target.bus);
    const ModuleCheck moduleState = checkModuleAndStoredSize(request.target.bus);
    // Comes before the stored size is judged, so that a missing module is reported as missing and
    // not as a size that could not be read.
    requireModule(request.target, moduleState);
    const std::optional<std::uint32_t> backupBytes = storedSizeToBackUp(request, moduleState);

    const StoredBefore stored = readBackup(request, backupBytes);
    // With --no-backup there is no stored text to compare, so this shortcut does not apply and the
    // same file is written again.
    if (stored.text && *stored.text == payload.text) {
        say("the module already stores this tuning, byte for byte; nothing was written");
        return 0;
    }
    showPreview(request, payload, changesToShow(request, payload, stored.text));
    // With --yes the question is not even put, which is what lets a file come from standard input.
    if (!request.yes && !confirmed("Continue?")) {
        throw Failure("not confirmed; nothing was written");
    }

    // After the question, so that a refusal leaves no file, and before the upload, so that the old
    // text is on disk before the module can lose it.
    const BackupNote backup = keepBackup(request, stored);
    upload(request, payload, backup);
    if (request.verify) {
        verifyStored(request, payload, backup);
    }
    // Only reached when the update succeeded and, unless --no-verify was given, the read-back
    // matched.
    say("the module stored " + request.shownName + " (" + std::to_string(payload.blob.size()) +
        " bytes compressed)" + (request.verify ? ", verified" : ""));
    if (backup.path) {
        say("backup of the previous tuning file: " + *backup.path);
    }
    return 0;
}

}  // namespace

// The functions named at its end are hidden in the unnamed namespace; the registry reaches them
// through this object.
extern const Command kWriteCommand = {
    "write",
    "store a tuning file on the module",
    "Usage: tessaly write [--bus N | --simulate] [--yes] [--raw] [--repair]\n"
    "                     [--force] [--no-backup] [--no-verify] FILE\n"
    "\n"
    "Stores FILE on the camera module, in place of the tuning file it stores\n"
    "now. FILE must be JSON text (the parser's line and message say why not)\n"
    "unless --raw is given. The tool shows the size, the compressed size, the\n"
    "expected duration and what FILE changes against the tuning file that the\n"
    "module stores, as 'tessaly diff --module FILE' words it, and asks\n"
    "\"Continue? [y/N]\" on standard error; the end of the input counts as no.\n"
    "When the module already stores FILE byte for byte, it says \"the module\n"
    "already stores this tuning\", writes nothing and exits with 0.\n"
    "\n"
    "Before it asks, the tool reads the tuning file that the module stores\n"
    "and, once confirmed, keeps it as a backup, a file of its own (mode 0600) under\n"
    "$XDG_STATE_HOME/tessaly/backups/ (or ~/.local/state/tessaly/backups/),\n"
    "named after the time, the bus and the module's version word. Its path is\n"
    "shown before the upload and again at the end. A failed or abandoned\n"
    "update prints the command that puts it back as it was:\n"
    "'tessaly write --bus N --raw --no-backup BACKUP' (for the emulated module\n"
    "--simulate, and --bus, --sim-fast and --sim-state as given). A module\n"
    "that stores nothing needs no backup.\n"
    "\n"
    "The update opens with a %FLAG_PAUSE% pause, sends the compressed text in\n"
    "%FRAME_BYTES%-byte frames %FRAME_PAUSE% apart, and then waits %POLL_PAUSE%, or %VERDICT_WAIT%, for the module's\n"
    "verdict.\n"
    "Meanwhile the first Ctrl-C (or SIGTERM, SIGHUP) only says how long is left;\n"
    "a second one abandons the update and exits with 130. After the module's\n"
    "success the tool reads the file back and compares it with FILE, byte for\n"
    "byte. On a terminal, standard error shows the stage, the frames sent and\n"
    "the time left. A command waits up to 3 s for another one that uses the\n"
    "module, then gives up.\n"
    "\n"
    "Before it asks, FILE is checked as 'tessaly check' does for the target\n"
    "that FILE names; the findings are shown, and a file that libcamera would\n"
    "not load, or that repeats a key in one object, is refused unless --force\n"
    "is given. A trailing comma, which libcamera accepts and the library\n"
    "refuses, needs --repair.\n"
    "\n"
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "FILE \"-\" is standard input, and then needs --yes.\n"
    "\n"
    "Exit status: 0 when the module stored FILE (and it read back the same),\n"
    "1 when FILE could not be read, is no JSON or would not load, the write\n"
    "was not confirmed, the backup failed, the module is missing or busy, the\n"
    "update failed or the read-back differs, 2 for a wrong command line, 130\n"
    "when the update was abandoned.\n",
    writeOptions,
    runWrite,
};

}  // namespace tessaly
