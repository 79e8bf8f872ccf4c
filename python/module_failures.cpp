// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module_failures.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "src/exchange/words.hpp"
#include "src/module/protocol.hpp"

namespace tessaly::python {

namespace {

namespace protocol = Ovelin::protocol;
using exchange::busNode;
using exchange::hexByte;
using exchange::hexWord;
using exchange::moduleAddress;

// "Input/output error (EIO)", or, without an errno, a transfer that the
// kernel reported incomplete.
std::string cause(int error) {
    if (error == 0) {
        return "the transfer did not complete";
    }
    // strerrorname_np() gives null for a number it does not know, and a string must not be built
    // from null; the text then ends after strerror()'s words.
    const char* name = strerrorname_np(error);
    return std::string(std::strerror(error)) + (name != nullptr ? " (" + std::string(name) + ")" : "");
}

// Widens before storing, so that 0xFFFFFFFF stays 4294967295 and does not become -1. An empty
// value stays empty and is not confused with 0.
std::optional<long long> known(std::optional<std::uint32_t> value) {
    return value ? std::optional<long long>(*value) : std::nullopt;
}

// With an `identity`, something answered at the address but as another device; without one,
// nothing answered. Both cases get the same kind, so only the message, the hint and the number
// tell them apart.
Failure noModule(int bus, std::optional<std::uint32_t> identity) {
    Failure failure = identity ? Failure(ErrorKind::NoModule,
                                         "a device answers at " + moduleAddress() + " on " + busNode(bus) +
                                             " but it is not the module (identity " + hexByte(*identity) + ")",
                                         {"the module answers with identity " + hexByte(protocol::kModuleIdentity) +
                                          "; is the camera module on another bus?"})
                               : Failure(ErrorKind::NoModule,
                                         "no module answers at address " + moduleAddress() + " on " + busNode(bus),
                                         {"is the camera module connected to this bus and powered?"});
    failure.numbers["identity"] = known(identity);
    return failure;
}

// The given hints go in front and keep their order: {a, b} added to a failure that holds {c} gives
// {a, b, c}.
Failure withHints(Failure failure, const std::vector<std::string>& hints) {
    failure.hints.insert(failure.hints.begin(), hints.begin(), hints.end());
    return failure;
}

Failure storedData(const std::string& message, const std::vector<std::string>& hints) {
    return Failure(ErrorKind::StoredData, message, hints);
}

}  // namespace

// The general hint to try again comes last, after the caller's own. An error of 0 means that there
// is no errno: the message then takes cause()'s wording for an incomplete transfer, and the number
// is left empty instead of showing 0.
Failure transferFailed(int bus, const std::string& step, int error, std::vector<std::string> hints) {
    hints.emplace_back("a failed transfer can be passing: try again");
    Failure failure(ErrorKind::Transfer, step + " on " + busNode(bus) + " failed: " + cause(error), std::move(hints));
    failure.numbers["errno"] = error != 0 ? std::optional<long long>(error) : std::nullopt;
    failure.texts["step"] = step;
    return failure;
}

// A missing node and a refused permission each get their own wording and a remedy as the hint; any
// other errno falls back to the system's text without a hint. There is no special case for 0 here,
// unlike in transferFailed().
Failure nodeFailure(int bus, int error) {
    Failure failure = error == ENOENT ? Failure(ErrorKind::Bus, busNode(bus) + " does not exist",
                                                {"enable the board's I2C buses and load the i2c-dev kernel module "
                                                 "(sudo modprobe i2c-dev)"})
                      : error == EACCES || error == EPERM
                          ? Failure(ErrorKind::Bus, "no permission to open " + busNode(bus),
                                    {"join the i2c group (sudo usermod -aG i2c $USER, then log in again), or run "
                                     "as root"})
                          : Failure(ErrorKind::Bus, "cannot open " + busNode(bus) + ": " + std::strerror(error));
    failure.numbers["errno"] = error;
    return failure;
}

// The tests follow the order of the exchange: opening the node, getting the right answer, then the
// transfers in between. A later test assumes that the earlier ones are ruled out, so their order
// must stay.
void requirePresent(int bus, const exchange::ModuleCheck& check, const std::vector<std::string>& hints) {
    if (check.present) {
        return;
    }
    if (!check.opened) {
        throw nodeFailure(bus, check.openError);
    }
    if (check.otherIdentity || check.nothingAnswers) {
        throw withHints(noModule(bus, check.otherIdentity), hints);
    }
    throw transferFailed(bus, check.selectFailed ? "selecting the address " + moduleAddress()
                                                 : "reading the module's identity",
                         check.identityError, hints);
}

// A return does not prove that there is a text: a stopped download returns too, so the caller has
// to look at the outcome before using it. The outcome is judged first; only Failed goes on to the
// second switch, which words the step that broke.
void requireText(int bus, const exchange::Download& download, const std::string& prefix,
                 const std::vector<std::string>& hints) {
    using Outcome = exchange::Download::Outcome;
    using Step = exchange::Download::Step;
    // Changes only the message; the kind, hints, numbers and texts pass through. Each throw below
    // goes through it, and a new case needs it too, or its message would lack the prefix.
    const auto prefixed = [&](Failure failure) {
        failure.message = prefix + failure.message;
        return failure;
    };
    const std::string module = "the module on " + busNode(bus);
    switch (download.outcome) {
    case Outcome::Text:
    case Outcome::Stopped:
        return;
    case Outcome::NothingStored:
        throw prefixed(storedData(module + (download.announced == protocol::kNothingStored
                                                ? " stores no tuning file (its size register says that nothing is "
                                                  "stored)"
                                                : " stores no tuning file (its size register says that it stores 0 "
                                                  "bytes)"),
                                  hints));
    case Outcome::Empty:
        throw prefixed(storedData("the data that " + module + " stores inflates to an empty text, which is no tuning "
                                  "file", hints));
    case Outcome::NoInflate:
        throw prefixed(storedData("the data that " + module + " stores does not inflate: " + inflateFault(download.detail), hints));
    case Outcome::TooLarge:
        // The size is named only if it is known: 5000000 gives "a stored size of 5000000 bytes,
        // more than can be held", and without it the sentence still reads whole, "a stored size of
        // more than can be held".
        throw prefixed(storedData(module + " announces a stored size of " +
                                      (download.announced ? std::to_string(*download.announced) + " bytes, "
                                                          : std::string()) +
                                      "more than can be held",
                                  hints));
    case Outcome::Failed:
        break;
    }
    switch (download.step) {
    case Step::Open:
        throw prefixed(nodeFailure(bus, download.error));
    case Step::Identity:
        // The same split as in requirePresent(), made from the download's own fields: a wrong
        // answer or none is a missing module, anything else a failed transfer.
        if (download.identity || download.nothingAnswers) {
            throw prefixed(withHints(noModule(bus, download.identity), hints));
        }
        throw prefixed(transferFailed(bus, download.selectFailed ? "selecting the address " + moduleAddress()
                                                                 : "reading the module's identity",
                                      download.error, hints));
    case Step::SizeRead:
        throw prefixed(transferFailed(bus, "reading the stored size", download.error, hints));
    case Step::Start:
        throw prefixed(transferFailed(bus, "starting the read-out", download.error, hints));
    case Step::Block:
        throw prefixed(transferFailed(bus, "reading block " + std::to_string(download.block) + " of the stored data",
                                      download.error, hints));
    case Step::None:
        break;
    }
    throw prefixed(transferFailed(bus, "reading the stored data", download.error, hints));
}

// Goes by the module's verdict first, then by the identity gate if the update never started, then
// by the stage at which a transfer broke. The hints depend on how far it got: up to a failed
// opening they say that the old file is kept, from the checksum on that the module may hold no
// usable one.
Failure uploadFailure(int bus, const exchange::Upload& upload, const std::vector<std::string>& hints) {
    using Stage = exchange::UploadStages::Stage;
    using Verdict = exchange::UploadStages::Verdict;
    std::vector<std::string> opened = {
        "the update was opened, so the module may hold no usable tuning file until a write_json succeeds"};
    opened.insert(opened.end(), hints.begin(), hints.end());
    const exchange::UploadStages& stages = upload.stages;
    // The message shows 0 for a missing status or detail, while the numbers stay empty, so only
    // the numbers tell a missing value from a real 0.
    const auto refused = [&](const std::string& why) {
        Failure failure(ErrorKind::Update,
                        "the module on " + busNode(bus) + " refused the update: " + why + " (status " +
                            hexWord(stages.status().value_or(0)) + ", detail " +
                            std::to_string(stages.detail().value_or(0)) + ")",
                        opened);
        failure.numbers["status"] = known(stages.status());
        failure.numbers["detail"] = stages.detail();
        return failure;
    };
    switch (stages.verdict()) {
    case Verdict::ChecksumMismatch:
        return refused("the data does not match its checksum");
    case Verdict::NoRoom:
        return refused("it has no room for the data");
    case Verdict::LostContact:
        return transferFailed(bus, "waiting for the module's verdict", upload.error, opened);
    case Verdict::NoVerdict: {
        char waited[32];
        // Dividing by the double 1e6 turns microseconds into seconds and keeps the fraction: 30
        // polls with a pause of 50000 would give 1500000 and so "1.5 s". This is the sum of the
        // pauses, not a measured time.
        std::snprintf(waited, sizeof waited, "%.1f s", protocol::kStatusPolls * protocol::kPauseBeforePollUs / 1e6);
        Failure failure(ErrorKind::Update,
                        "the module on " + busNode(bus) + " gave no verdict within " + waited +
                            (stages.status() ? " (its status: " + hexWord(*stages.status()) + ")" : std::string()),
                        opened);
        failure.numbers["status"] = known(stages.status());
        // Present but empty, so that both kinds of Update failure carry the same keys.
        failure.numbers["detail"] = std::nullopt;
        return failure;
    }
    case Verdict::None:
    case Verdict::Stored:
        break;
    }
    std::vector<std::string> kept = {kKeptHint};
    kept.insert(kept.end(), hints.begin(), hints.end());
    // requirePresent() throws, and the catch turns that into a return value, so that the caller
    // gets this failure like the others. If the check did find the module, nothing is thrown and
    // the stage below decides.
    if (!upload.started) {
        try {
            requirePresent(bus, upload.check, kept);
        } catch (const Failure& failure) {
            return failure;
        }
    }
    switch (stages.stage()) {
    case Stage::Opening:
        return transferFailed(bus, "opening the update", upload.error, kept);
    case Stage::Checksum:
        return transferFailed(bus, "sending the checksum", upload.error, opened);
    case Stage::Frames:
    case Stage::Verdict:
        break;
    }
    return transferFailed(bus, "sending the data frames", upload.error, opened);
}

// A busy fault carries its holder as a text and no errno; any other carries the errno, left empty
// when it is 0. The message is the fault's own in both cases.
Failure faultFailure(const exchange::Fault& fault, std::vector<std::string> hints) {
    if (fault.kind() == exchange::Fault::Kind::Busy) {
        hints.emplace_back("one program at a time talks to a module; try again once that one has finished");
        Failure failure(ErrorKind::Busy, fault.what(), std::move(hints));
        failure.texts["holder"] = fault.holder();
        return failure;
    }
    Failure failure(ErrorKind::Error, fault.what(), std::move(hints));
    failure.numbers["errno"] = fault.error() != 0 ? std::optional<long long>(fault.error()) : std::nullopt;
    return failure;
}

}  // namespace tessaly::python
