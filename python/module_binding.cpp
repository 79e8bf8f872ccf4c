// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly.Module, the camera module on one bus, through the library's
// facade; and tessaly.export, its tuning file made ready for the board.
//
// The facade reports by result values and diagnostic lines. Each call keeps
// the lines that it prints (LibraryLines) and the errno that it leaves, and
// a failure is told from them: the lines say which step failed, the errno
// why. Where the facade's presence gate failed silently, a read of the
// identity word through a Device of its own tells a device that is not the
// module from a transfer that did not complete.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <pybind11/stl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "binding.hpp"
#include "library_lines.hpp"
#include "src/module/bus_name.hpp"
#include "src/module/protocol.hpp"
#include "ovelin_tessaly.hpp"
#include "src/check/report_text.hpp"
#include "src/check/targets.hpp"

namespace tessaly::python {

namespace {

namespace protocol = Ovelin::protocol;

// How the module's tuning file is named in messages, as the tool names it.
constexpr const char* kStoredName = "the module's tuning file";
// The end of every line of a failed address selection, "[read32] Failed to ...".
constexpr const char* kSelectFailed = "] Failed to set I2C address";
// The library's results that mean a failure of getVersion and readInfo.
constexpr int kVersionFailed = -2;
constexpr int kInfoFailed = -1;

std::string busNode(int bus) {
    return std::string(Ovelin::bus_name::kNodePrefix) + std::to_string(bus);
}

std::string hexWord(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, unsigned{value});
    return text;
}

std::string moduleAddress() {
    return hexWord(protocol::kModuleAddress, 2);
}

// "Input/output error (EIO)", or, without an errno, a transfer that the
// kernel reported incomplete.
std::string cause(int error) {
    if (error == 0) {
        return "the transfer did not complete";
    }
    const char* name = strerrorname_np(error);
    return std::string(std::strerror(error)) + (name != nullptr ? " (" + std::string(name) + ")" : "");
}

// The kernel's drivers report an address that no device acknowledges so.
bool nothingAnswers(int error) {
    return error == ENXIO || error == EREMOTEIO;
}

Failure transferFailed(int bus, const std::string& step, int error, std::vector<std::string> hints = {}) {
    hints.emplace_back("a failed transfer can be passing: try again");
    Failure failure(ErrorKind::Transfer, step + " on " + busNode(bus) + " failed: " + cause(error), std::move(hints));
    failure.numbers["errno"] = error != 0 ? std::optional<long long>(error) : std::nullopt;
    failure.texts["step"] = step;
    return failure;
}

Failure noModule(int bus, std::optional<std::uint32_t> identity) {
    Failure failure = identity ? Failure(ErrorKind::NoModule,
                                         "a device answers at " + moduleAddress() + " on " + busNode(bus) +
                                             " but it is not the module (identity " + hexWord(*identity, 2) + ")",
                                         {"the module answers with identity " + hexWord(protocol::kModuleIdentity, 2) +
                                          "; is the camera module on another bus?"})
                               : Failure(ErrorKind::NoModule,
                                         "no module answers at address " + moduleAddress() + " on " + busNode(bus),
                                         {"is the camera module connected to this bus and powered?"});
    failure.numbers["identity"] = identity ? std::optional<long long>(*identity) : std::nullopt;
    return failure;
}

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

// While it lives, this thread receives no signal but those of its own
// faults. A signal would cut the library's pauses short, and the module's
// protocol asks for each of them in full; held, it arrives when the call has
// ended, and Python then raises KeyboardInterrupt or runs its handler as
// usual. Other threads receive signals meanwhile.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t held;
        sigfillset(&held);
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
            sigdelset(&held, fault);
        }
        pthread_sigmask(SIG_BLOCK, &held, &saved_);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t saved_{};
};

// One call of the library: the lines it printed and the errno it left.
struct Call {
    LibraryLines lines;
    int error = 0;

    bool selectFailed() const {
        for (const std::string& line : lines.lines()) {
            if (line.size() > std::strlen(kSelectFailed) &&
                line.compare(line.size() - std::strlen(kSelectFailed), std::string::npos, kSelectFailed) == 0) {
                return true;
            }
        }
        return false;
    }
};

// A Device of its own on the bus, for the questions that the facade's
// results cannot answer. Unlike the facade it has no presence gate, and each
// of its failures prints a line.
struct OwnDevice {
    explicit OwnDevice(int bus) {
        LibraryLines quiet;
        errno = 0;
        if (device.init(bus) == 0) {
            throw nodeFailure(bus, errno);
        }
    }
    Ovelin::Device device;
};

// The failure of a facade call whose presence gate failed, or nothing when
// the module answers now: the call left no errno, and a read of the
// identity word through a Device of its own finds the module.
std::optional<Failure> gateFailure(int bus, const Call& call) {
    if (call.selectFailed()) {
        return transferFailed(bus, "selecting the address " + moduleAddress(), call.error);
    }
    if (nothingAnswers(call.error)) {
        return noModule(bus, std::nullopt);
    }
    if (call.error != 0) {
        return transferFailed(bus, "reading the module's identity", call.error);
    }
    OwnDevice own(bus);
    Call read;
    own.device.rw_state.reg_addr = Ovelin::DEVICE_ID_REG;
    errno = 0;
    if (own.device.read32(&own.device.rw_state) != 0) {
        read.error = errno;
        return nothingAnswers(read.error) ? noModule(bus, std::nullopt)
                                          : transferFailed(bus, "reading the module's identity", read.error);
    }
    if (own.device.rw_state.reg_value != protocol::kModuleIdentity) {
        return noModule(bus, own.device.rw_state.reg_value);
    }
    return std::nullopt;
}

// The failure that the lines of a download name, if any.
std::optional<Failure> downloadStepFailure(int bus, const Call& call) {
    namespace lines = protocol::download_line;
    if (call.lines.has(lines::kNothingStored)) {
        return Failure(ErrorKind::StoredData,
                       "the module on " + busNode(bus) +
                           " stores no tuning file (its size register says that nothing is stored)");
    }
    if (call.lines.has(lines::kSizeReadFailed)) {
        return transferFailed(bus, "reading the stored size", call.error);
    }
    if (call.lines.has(lines::kStartFailed)) {
        return transferFailed(bus, "starting the read-out", call.error);
    }
    if (const std::optional<std::string> before = call.lines.after(lines::kBlockFailed)) {
        const unsigned long block = std::strtoul(before->c_str(), nullptr, 10) / protocol::kBlockSize + 1;
        return transferFailed(bus, "reading block " + std::to_string(block) + " of the stored data", call.error);
    }
    return std::nullopt;
}

Failure tooLarge(int bus) {
    return Failure(ErrorKind::StoredData,
                   "the module on " + busNode(bus) + " announces a stored size of more than can be held");
}

Failure noInflate(int bus, const std::runtime_error& error) {
    return Failure(ErrorKind::StoredData,
                   "the data that the module on " + busNode(bus) + " stores does not inflate: " +
                       inflateFault(error.what()));
}

// The stored text, downloaded through a Device of its own and inflated by
// the facade, after a facade call that gave no text and named no failed
// step: the module announces no byte, its data inflates to nothing, or the
// facade's gate failed without a cause (and this download may then work).
std::string downloadDirectly(int bus, Ovelin::OvelinUtils& facade) {
    OwnDevice own(bus);
    std::vector<unsigned char> blob;
    {
        Call call;
        errno = 0;
        try {
            blob = own.device.get_tuning_data();
        } catch (const std::length_error&) {
            throw tooLarge(bus);
        }
        call.error = errno;
        if (blob.empty()) {
            if (std::optional<Failure> failure = downloadStepFailure(bus, call)) {
                throw Failure(std::move(*failure));
            }
            throw Failure(ErrorKind::StoredData, "the module on " + busNode(bus) +
                                                     " stores no tuning file (its size register says that it "
                                                     "stores 0 bytes)");
        }
    }
    std::string text;
    try {
        text = facade.decompress(blob.data(), static_cast<unsigned int>(blob.size()));
    } catch (const std::runtime_error& e) {
        throw noInflate(bus, e);
    }
    if (text.empty()) {
        throw Failure(ErrorKind::StoredData, "the data that the module on " + busNode(bus) +
                                                 " stores inflates to an empty text, which is no tuning file");
    }
    return text;
}

// A word that the facade gave as its failure value (-2 for the version, -1
// for an info word) without a line that names a failed step: the gate's
// failure, or else the word asked for again through a Device of its own,
// whose reads print a line when they fail.
template <typename Ask>
std::uint32_t askDirectly(int bus, const Call& facadeCall, int failed, const std::string& step, Ask&& ask) {
    if (std::optional<Failure> gate = gateFailure(bus, facadeCall)) {
        throw Failure(std::move(*gate));
    }
    OwnDevice own(bus);
    Call call;
    errno = 0;
    const int word = ask(own.device);
    call.error = errno;
    if (word == failed && !call.lines.lines().empty()) {
        throw transferFailed(bus, step, call.error);
    }
    return static_cast<std::uint32_t>(word);
}

// The failure of a writeJson that did not report the update stored, from
// the stage that its lines reached and the verdict they give.
Failure uploadFailure(int bus, const Call& call, Ovelin::OvelinUtils& facade, const std::string& text) {
    namespace lines = protocol::upload_line;
    const std::vector<std::string> opened = {
        "the update was opened, so the module may hold no usable tuning file until a write_json succeeds"};
    // A refusal's line ends in " val: DETAIL", the value read after the status.
    const auto refused = [&](const std::string& why, std::uint32_t status, const std::string& rest) {
        const long long detail = std::strtoll(rest.c_str() + rest.find_last_of(' ') + 1, nullptr, 10);
        Failure failure(ErrorKind::Update,
                        "the module on " + busNode(bus) + " refused the update: " + why + " (status " +
                            hexWord(status, 8) + ", detail " + std::to_string(detail) + ")",
                        opened);
        failure.numbers["status"] = status;
        failure.numbers["detail"] = detail;
        return failure;
    };
    if (const std::optional<std::string> rest = call.lines.after(lines::kVerifyFailed)) {
        return refused("the data does not match its checksum", protocol::kStatusVerifyFailed, *rest);
    }
    if (const std::optional<std::string> rest = call.lines.after(lines::kTooLarge)) {
        return refused("it has no room for the data", protocol::kStatusTooLarge, *rest);
    }
    if (call.lines.has(lines::kNoVerdict)) {
        // After a failed read the library shows the status -1, which is none.
        std::optional<std::uint32_t> status;
        int failedReads = 0;
        bool readFailed = false;
        for (const std::string& line : call.lines.lines()) {
            if (line.rfind(lines::kStatusReadFailed, 0) == 0) {
                ++failedReads;
                readFailed = true;
            } else if (line.rfind(lines::kStatus, 0) == 0) {
                if (!readFailed) {
                    status = static_cast<std::uint32_t>(std::strtol(line.c_str() + std::strlen(lines::kStatus), nullptr, 10));
                }
                readFailed = false;
            }
        }
        if (failedReads == protocol::kStatusPolls) {
            return transferFailed(bus, "waiting for the module's verdict", call.error, opened);
        }
        char waited[32];
        std::snprintf(waited, sizeof waited, "%.1f s", protocol::kStatusPolls * protocol::kPauseBeforePollUs / 1e6);
        Failure failure(ErrorKind::Update,
                        "the module on " + busNode(bus) + " gave no verdict within " + waited +
                            (status ? " (its status: " + hexWord(*status, 8) + ")" : std::string()),
                        opened);
        failure.numbers["status"] = status ? std::optional<long long>(*status) : std::nullopt;
        failure.numbers["detail"] = std::nullopt;
        return failure;
    }
    if (call.lines.has(lines::kChecksumWritten)) {
        return transferFailed(bus, "sending the data frames", call.error, opened);
    }
    if (call.lines.has(lines::kFlagWritten)) {
        return transferFailed(bus, "sending the checksum", call.error, opened);
    }
    const std::vector<std::string> kept = {"nothing was stored: the module keeps its tuning file"};
    if (call.lines.after("[set_tuning_data]")) {
        return transferFailed(bus, "opening the update", call.error, kept);
    }
    if (std::optional<Failure> gate = gateFailure(bus, call)) {
        gate->hints.insert(gate->hints.begin(), kept.front());
        return *gate;
    }
    // The module answers now: the gate failed without a cause, unless the
    // compression failed.
    std::vector<unsigned char> blob;
    const int zlibStatus = facade.compression(text, blob);
    if (zlibStatus != 0) {
        return Failure(ErrorKind::Error, "compressing the text failed (zlib status " + std::to_string(zlibStatus) + ")",
                       kept);
    }
    return transferFailed(bus, "reading the module's identity", 0, kept);
}

// The first byte where two texts differ.
std::size_t firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    return at;
}

// A bus as the tool's --bus takes it: a number, or "i2c-N", "/dev/i2c-N" (also
// as a path object).
int busArgument(const py::handle& bus) {
    if (PyBool_Check(bus.ptr()) == 0 && PyLong_Check(bus.ptr()) != 0) {
        const long long number = bus.cast<py::int_>().cast<long long>();
        if (number < 0 || static_cast<unsigned long long>(number) > Ovelin::bus_name::kMaxBusNumber) {
            throw py::value_error("bus number " + std::to_string(number) + " is out of range (0 to " +
                                  std::to_string(Ovelin::bus_name::kMaxBusNumber) + ")");
        }
        return static_cast<int>(number);
    }
    if (!py::isinstance<py::str>(bus) && !py::hasattr(bus, "__fspath__")) {
        throw py::type_error("bus must be an int, a str or a path, not " +
                             py::str(bus.get_type().attr("__name__")).cast<std::string>());
    }
    const py::object text = py::module_::import("os").attr("fspath")(bus);
    if (!py::isinstance<py::str>(text)) {
        throw py::type_error("bus must be an int, a str or a path, not a path of bytes");
    }
    const std::string name = text.cast<std::string>();
    const Ovelin::bus_name::Reading reading = Ovelin::bus_name::readBusName(name);
    switch (reading.fault) {
    case Ovelin::bus_name::Fault::None:
        break;
    case Ovelin::bus_name::Fault::NotABusName:
        throw py::value_error("invalid bus '" + name + "': give N, i2c-N or /dev/i2c-N");
    case Ovelin::bus_name::Fault::NotANumber:
        throw py::value_error("invalid bus number '" + std::string(reading.number) + "' in '" + name + "'");
    case Ovelin::bus_name::Fault::TooLarge:
        throw py::value_error("bus number '" + std::string(reading.number) + "' is too large (at most " +
                              std::to_string(Ovelin::bus_name::kMaxBusNumber) + ")");
    }
    return *reading.bus;
}

class Module {
public:
    explicit Module(const py::handle& bus) : bus_(busArgument(bus)) {
        // The facade says nothing of why a node does not open; open it once
        // here to raise the cause.
        const int fd = ::open(busNode(bus_).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            throw nodeFailure(bus_, errno);
        }
        ::close(fd);
        LibraryLines quiet;
        utils_ = std::make_unique<Ovelin::OvelinUtils>(bus_);
    }

    int bus() const { return bus_; }
    std::string node() const { return busNode(bus_); }
    bool closed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !utils_;
    }

    void close() {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> lock(mutex_);
        utils_.reset();
    }

    bool present() {
        return exclusively([&](Ovelin::OvelinUtils&) {
            // The identity read alone, as after a call that left no cause.
            std::optional<Failure> failure = gateFailure(bus_, Call());
            if (failure && failure->kind != ErrorKind::NoModule) {
                throw Failure(std::move(*failure));
            }
            return !failure;
        });
    }

    std::uint32_t version() {
        return exclusively([&](Ovelin::OvelinUtils& utils) {
            const std::string step = "reading the version word";
            Call call;
            errno = 0;
            const int word = utils.getVersion();
            call.error = errno;
            if (word != kVersionFailed) {
                return static_cast<std::uint32_t>(word);
            }
            if (call.lines.has("[get_version] Read failed")) {
                throw transferFailed(bus_, step, call.error);
            }
            return askDirectly(bus_, call, kVersionFailed, step,
                               [](Ovelin::Device& device) { return device.get_version(); });
        });
    }

    std::uint32_t info(long long index) {
        if (index < 0 || index > 0xFFFFFFFFLL) {
            throw py::value_error("info index " + std::to_string(index) + " is out of range (0 to 4294967295)");
        }
        const auto word = static_cast<unsigned>(index);
        return exclusively([&](Ovelin::OvelinUtils& utils) {
            const std::string step = "reading info word " + std::to_string(index);
            Call call;
            errno = 0;
            const int value = utils.readInfo(word);
            call.error = errno;
            if (value != kInfoFailed) {
                return static_cast<std::uint32_t>(value);
            }
            if (call.lines.has("[get_info] Write failed")) {
                throw transferFailed(bus_, "writing the info index " + std::to_string(index), call.error);
            }
            if (call.lines.has("[get_info] Read failed")) {
                throw transferFailed(bus_, step, call.error);
            }
            return askDirectly(bus_, call, kInfoFailed, step,
                               [word](Ovelin::Device& device) { return device.get_info(word); });
        });
    }

    std::string readJson() {
        return exclusively([&](Ovelin::OvelinUtils& utils) { return download(utils); });
    }

    py::object readTuning() {
        std::string text = readJson();
        {
            py::gil_scoped_release release;
            gatedDocument(text, kStoredName);
        }
        py::object tuning = typedTuning(text);
        if (!py::isinstance<py::dict>(tuning)) {
            throw Failure(ErrorKind::Tuning, std::string(kStoredName) + " is no tuning file: its top level is not a "
                                                                        "JSON object");
        }
        return tuning;
    }

    std::optional<DiffView> writeJson(std::string text, bool verify, bool compare) {
        // The module would store such a text but give back nothing that a
        // read can tell from a failure.
        if (text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) {
            throw py::value_error(std::string(text.empty() ? "the text is empty" : "the text holds only blanks") +
                                  ", which the module could not give back as a tuning file");
        }
        return exclusively([&](Ovelin::OvelinUtils& utils) {
            std::optional<DiffView> changes = compare ? changesAgainstStored(utils, text) : std::nullopt;
            {
                Call call;
                errno = 0;
                const int result = utils.writeJson(text);
                call.error = errno;
                if (result != 0) {
                    throw uploadFailure(bus_, call, utils, text);
                }
            }
            if (!verify) {
                return changes;
            }
            std::string stored;
            try {
                stored = download(utils);
            } catch (Failure& failure) {
                failure.message = "the module reported the update stored, but reading it back failed: " +
                                  failure.message;
                throw;
            }
            if (stored != text) {
                const std::size_t offset = firstDifference(stored, text);
                Failure failure(ErrorKind::Verify,
                                "the module on " + busNode(bus_) +
                                    " reported the update stored, but the text read back differs from the one "
                                    "sent, from byte " + std::to_string(offset) + " on (" +
                                    std::to_string(stored.size()) + " bytes read back, " +
                                    std::to_string(text.size()) + " sent)",
                                {"write it again; read_json() gives what the module holds now"});
                failure.numbers["offset"] = static_cast<long long>(offset);
                throw Failure(std::move(failure));
            }
            return changes;
        });
    }

private:
    // What writing `text` changes against the module's tuning file, read
    // first; nothing when the module stores none that libcamera reads.
    std::optional<DiffView> changesAgainstStored(Ovelin::OvelinUtils& utils, const std::string& text) {
        try {
            return changesOnWrite(download(utils), text);
        } catch (const Failure& failure) {
            if (failure.kind != ErrorKind::StoredData) {
                throw;
            }
            return std::nullopt;
        }
    }

    // Runs `step` on the facade with the GIL released, the module to itself
    // (one call at a time per Module) and the signals held.
    template <typename Step>
    auto exclusively(Step&& step) -> decltype(step(std::declval<Ovelin::OvelinUtils&>())) {
        const HeldSignals held;
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!utils_) {
            throw std::invalid_argument("I/O operation on a closed tessaly.Module");
        }
        return step(*utils_);
    }

    std::string download(Ovelin::OvelinUtils& utils) {
        Call call;
        std::string text;
        errno = 0;
        try {
            text = utils.readJson();
        } catch (const std::length_error&) {
            throw tooLarge(bus_);
        } catch (const std::runtime_error& e) {
            throw noInflate(bus_, e);
        }
        call.error = errno;
        if (!text.empty()) {
            return text;
        }
        if (std::optional<Failure> failure = downloadStepFailure(bus_, call)) {
            throw Failure(std::move(*failure));
        }
        if (std::optional<Failure> gate = gateFailure(bus_, call)) {
            throw Failure(std::move(*gate));
        }
        return downloadDirectly(bus_, utils);
    }

    const int bus_;
    std::mutex mutex_;
    std::unique_ptr<Ovelin::OvelinUtils> utils_;
};

py::object exportTuning(const py::handle& bus, const std::optional<std::string>& target) {
    std::string asked;
    if (target) {
        asked = targetArgument(*target);
    } else if (std::optional<std::string> board = boardTarget()) {
        asked = *board;
    } else {
        throw Failure(ErrorKind::Error,
                      "this machine is no Raspberry Pi that tessaly knows: name the pipeline with target=\"" +
                          std::string(kTargetVc4) + "\" or target=\"" + kTargetPisp + "\"",
                      {"the Raspberry Pi 5 has pisp; the Pi 4 and the boards before it have bcm2835"});
    }
    std::string stored;
    {
        Module module(bus);
        stored = module.readJson();
        module.close();
    }
    const std::string exportedName = std::string(kStoredName) + " for " + asked;
    std::string exported;
    Report report;
    std::vector<Finding> changes;
    {
        py::gil_scoped_release release;
        const std::unique_ptr<Document> document = gatedDocument(stored, kStoredName);
        exported = convertedText(*document, kStoredName, layoutOfTarget(asked));
        const Document result(exported);
        report = check(result, asked);
        if (exported != stored) {
            changes = defaultModeChanges(*document, result);
        }
    }
    if (!report.loads()) {
        std::vector<std::string> errors;
        for (const Finding& finding : report.findings) {
            if (finding.severity == Severity::Error) {
                errors.push_back(formatFinding(exportedName, finding));
            }
        }
        Failure failure(ErrorKind::Tuning, formatSummary(exportedName, report), std::move(errors));
        failure.report = viewOf(report, exportedName);
        throw Failure(std::move(failure));
    }
    for (const Finding& finding : report.findings) {
        if (finding.severity == Severity::Warning) {
            warn(tuningWarning(), formatFinding(exportedName, finding));
        }
    }
    for (const Finding& change : changes) {
        warn(tuningWarning(), formatFinding(exportedName, change));
    }
    return typedTuning(exported);
}

}  // namespace

void defineModule(py::module_& module) {
    py::class_<Module>(module, "Module",
                       "The camera module on one I2C bus: Module(1), Module(\"i2c-1\") or Module(\"/dev/i2c-1\").\n\n"
                       "Opening fails with BusError when the bus node is missing or may not be opened. Each "
                       "operation asks for the module first and raises NoModuleError when it does not answer. "
                       "The bus stays open until close(), or the end of a with block.")
        .def(py::init<const py::handle&>(), py::arg("bus") = 1)
        .def_property_readonly("bus", &Module::bus, "The bus number.")
        .def_property_readonly("node", &Module::node, "The bus node, \"/dev/i2c-N\".")
        .def_property_readonly("closed", &Module::closed, "Whether close() was called.")
        .def_property_readonly("present", &Module::present,
                               "Whether the module answers with its identity; False when nothing or another "
                               "device answers at its address.")
        .def_property_readonly("version", &Module::version, "The module's version word, such as 0x00010006.")
        .def("info", &Module::info, py::arg("index"), "The module's info word of index.")
        .def("read_json", &Module::readJson,
             "The tuning file that the module stores, as text, exactly as it was stored (about 3 ms per 64 "
             "bytes). Other threads run meanwhile.")
        .def("read_tuning", &Module::readTuning,
             "The tuning file that the module stores, as a dict whose values are typed as libcamera reads them "
             "(ints, floats, bools; other values str), whether the stored text quotes them or not. A text that is no "
             "JSON object, or that repeats a key, raises TuningError.")
        .def("write_json", &Module::writeJson, py::arg("text"), py::arg("verify") = true, py::kw_only(),
             py::arg("compare") = false,
             "Stores text on the module in place of its tuning file, as it is: about half a minute for a pisp "
             "file, during which other threads run. With verify, reads it back and raises VerifyError when it "
             "differs.\n\n"
             "With compare, it first reads the tuning file that the module stores (about 3 ms per 64 bytes) and "
             "returns a tessaly.Diff of what the write changed, as tessaly.diff(stored, text) gives it; None "
             "when the module stored no tuning file that libcamera reads, and always without compare.\n\n"
             "Nothing checks the text: tessaly.check() tells whether libcamera loads it.")
        .def("close", &Module::close, "Closes the bus; the operations then raise ValueError.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Module& self, const py::args&) { self.close(); })
        .def("__repr__", [](Module& self) {
            return "<tessaly.Module " + self.node() + (self.closed() ? " (closed)>" : ">");
        });

    module.def("export", &exportTuning, py::arg("bus") = 1, py::arg("target") = py::none(),
               "The module's tuning file for this board's libcamera pipeline, as the dict that "
               "Picamera2(tuning=...) takes: read from the module on bus, converted to the pipeline's layout "
               "(legacy to vc4, and for pisp on to pisp), and checked; its values are typed as read_tuning()'s.\n\n"
               "target (\"bcm2835\", \"vc4\" or \"pisp\") defaults to the board's pipeline. A file that "
               "libcamera would not load raises TuningError; each warning of the check, and each default AGC "
               "mode that the conversion changes, is a TuningWarning.");
}

}  // namespace tessaly::python
