// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly.Module, the camera module on one bus, through the exchange that
// the tool shares (src/exchange/): each operation takes the module's lock,
// asks for its identity and words the typed outcome; and tessaly.export,
// its tuning file made ready for the board.
#include <pthread.h>

#include <pybind11/stl.h>

#include <cxxabi.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "binding.hpp"
#include "src/exchange/backup.hpp"
#include "src/exchange/download.hpp"
#include "src/exchange/facade_without_module.hpp"
#include "src/exchange/module_lock.hpp"
#include "src/exchange/upload.hpp"
#include "src/exchange/words.hpp"
#include "src/module/bus_name.hpp"
#include "src/module/protocol.hpp"
#include "module_failures.hpp"
#include "src/check/hdr_modes.hpp"
#include "src/check/report_text.hpp"
#include "src/check/safe_text.hpp"
#include "signal_watch.hpp"
#include "text_arguments.hpp"
#include "without_gil.hpp"
#include "src/check/targets.hpp"
#include "src/check/tuning_check.hpp"

namespace tessaly::python {

// A bus as Module() and export() take it, and an info index: the casters
// below name their types in the signatures that help() shows, and raise
// the TypeError or ValueError that says what is wrong with another value.
struct BusArgument {
    int number = 0;
};
struct InfoIndex {
    std::uint32_t index = 0;
};

int busArgument(const py::handle& bus);
std::uint32_t infoIndexArgument(const py::handle& index);

}  // namespace tessaly::python

namespace pybind11::detail {

template <>
struct type_caster<tessaly::python::BusArgument> {
    PYBIND11_TYPE_CASTER(tessaly::python::BusArgument, const_name("int | str | os.PathLike[str]"));
    bool load(handle source, bool /*convert*/) {
        value.number = tessaly::python::busArgument(source);
        return true;
    }
};

template <>
struct type_caster<tessaly::python::InfoIndex> {
    PYBIND11_TYPE_CASTER(tessaly::python::InfoIndex, const_name("int"));
    bool load(handle source, bool /*convert*/) {
        value.index = tessaly::python::infoIndexArgument(source);
        return true;
    }
};

}  // namespace pybind11::detail

namespace tessaly::python {

namespace {

using exchange::busNode;

// While it lives, this thread receives no signal but those of its own
// faults. A signal would cut the library's pauses short, and the module's
// protocol asks for each of them in full during an update; held, it arrives
// when the update has ended. Other threads receive signals meanwhile.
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

// The first byte where two texts differ.
std::size_t firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    return at;
}

// An int argument in [0, max], as ValueError names the range; a bool or
// another type is a TypeError.
unsigned long long intArgument(const py::handle& value, const char* what, unsigned long long max) {
    if (PyBool_Check(value.ptr()) != 0 || PyLong_Check(value.ptr()) == 0) {
        throw py::type_error(std::string(what) + " must be an int, not " +
                             py::str(value.get_type().attr("__name__")).cast<std::string>());
    }
    const std::string shown = py::str(value).cast<std::string>();
    const std::string range = " is out of range (0 to " + std::to_string(max) + ")";
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (number == -1 && PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    if (overflow != 0 || number < 0 || static_cast<unsigned long long>(number) > max) {
        throw py::value_error(std::string(what) + " " + shown + range);
    }
    return static_cast<unsigned long long>(number);
}

}  // namespace

// A bus as the tool's --bus takes it: a number, or "i2c-N", "/dev/i2c-N" (also
// as a path object).
int busArgument(const py::handle& bus) {
    if (PyBool_Check(bus.ptr()) == 0 && PyLong_Check(bus.ptr()) != 0) {
        return static_cast<int>(intArgument(bus, "bus number", Ovelin::bus_name::kMaxBusNumber));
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
    if (name.find('\0') != std::string::npos) {
        throw py::value_error("invalid bus '" + printableText(name) + "': a bus name holds no NUL character");
    }
    const Ovelin::bus_name::Reading reading = Ovelin::bus_name::readBusName(name);
    switch (reading.fault) {
    case Ovelin::bus_name::Fault::None:
        break;
    case Ovelin::bus_name::Fault::NotABusName:
        throw py::value_error("invalid bus '" + printableText(name) + "': give N, i2c-N or /dev/i2c-N");
    case Ovelin::bus_name::Fault::NotANumber:
        throw py::value_error("invalid bus number '" + printableText(reading.number) + "' in '" +
                              printableText(name) + "'");
    case Ovelin::bus_name::Fault::TooLarge:
        throw py::value_error("bus number '" + std::string(reading.number) + "' is too large (at most " +
                              std::to_string(Ovelin::bus_name::kMaxBusNumber) + ")");
    }
    return *reading.bus;
}

std::uint32_t infoIndexArgument(const py::handle& index) {
    return static_cast<std::uint32_t>(intArgument(index, "info index", 0xFFFFFFFFULL));
}

namespace {

// The text as Python's str, or StoredDataError when it is not UTF-8.
py::str decoded(int bus, const std::string& text) {
    PyObject* result = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
    if (result != nullptr) {
        return py::reinterpret_steal<py::str>(result);
    }
    Py_ssize_t offset = 0;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    PyErr_NormalizeException(&type, &value, &trace);
    if (value == nullptr || PyUnicodeDecodeError_GetStart(value, &offset) != 0) {
        PyErr_Clear();
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(trace);
    Failure failure(ErrorKind::StoredData,
                    std::string(kStoredName) + " on " + busNode(bus) + " is no UTF-8 text (from byte " +
                        std::to_string(offset) + " on)",
                    {"read_bytes() gives the bytes that the module stores"});
    failure.numbers["offset"] = static_cast<long long>(offset);
    throw Failure(std::move(failure));
}

class Module {
public:
    explicit Module(BusArgument bus) : bus_(bus.number) {
        // Opened once here to raise the cause; each operation opens the bus
        // for itself.
        if (const int error = withoutGil([&] { return exchange::tryOpen(bus_); })) {
            throw nodeFailure(bus_, error);
        }
    }

    int bus() const { return bus_; }
    std::string node() const { return busNode(bus_); }
    // Never waits for an operation of another thread.
    bool closed() const { return closed_.load(); }

    // Waits, without the GIL, for the operation that another thread runs.
    void close() {
        withoutGil([&] {
            const std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        });
    }

    bool present() {
        return exclusively([&](SignalWatch&) {
            const exchange::ModuleCheck check = exchange::checkModule(bus_, exchange::StoredSize::Skip);
            if (check.otherIdentity || check.nothingAnswers) {
                return false;
            }
            requirePresent(bus_, check);
            return true;
        });
    }

    std::uint32_t version() {
        return exclusively([&](SignalWatch&) {
            const exchange::WordRead read = exchange::readVersion(bus_);
            requirePresent(bus_, read.check);
            if (!read.word) {
                throw transferFailed(bus_, "reading the version word", read.error);
            }
            return *read.word;
        });
    }

    std::uint32_t info(InfoIndex infoIndex) {
        const std::uint32_t index = infoIndex.index;
        return exclusively([&](SignalWatch&) {
            const exchange::WordRead read = exchange::readInfo(bus_, index);
            requirePresent(bus_, read.check);
            if (read.indexFailed) {
                throw transferFailed(bus_, "writing the info index " + std::to_string(index), read.error);
            }
            if (!read.word) {
                throw transferFailed(bus_, "reading info word " + std::to_string(index), read.error);
            }
            return *read.word;
        });
    }

    py::bytes readBytes() {
        const std::string stored = readStored();
        return py::bytes(stored);
    }

    py::str readJson() {
        return decoded(bus_, readStored());
    }

    py::dict readTuning() {
        std::string text = readStored();
        decoded(bus_, text);
        // The text is read once, by the gate, and typed from that tree.
        const std::string typed =
            withoutGil([&] { return typedText(*gatedDocument(std::move(text), kStoredName)); });
        py::object tuning = typedJson(typed);
        if (!py::isinstance<py::dict>(tuning)) {
            throw Failure(ErrorKind::Tuning, std::string(kStoredName) + " is no tuning file: its top level is not a "
                                                                        "JSON object");
        }
        return py::dict(tuning);
    }

    // The stored text read with the lock held, without the GIL.
    std::string readStored() {
        return exclusively([&](SignalWatch& watch) { return download(watch); });
    }

    // What writing `text` would change against the module's tuning file;
    // nothing when the module stores none that libcamera reads.
    std::optional<DiffView> changes(const TuningText& text) {
        std::string stored;
        try {
            stored = readStored();
        } catch (const Failure& failure) {
            if (failure.kind != ErrorKind::StoredData) {
                throw;
            }
            return std::nullopt;
        }
        return withoutGil([&] { return changesOnWrite(stored, text.bytes); });
    }

    std::optional<std::string> writeJson(const TuningText& tuningText, bool verify, bool backup) {
        const std::string& text = tuningText.bytes;
        // The module would store such a text but give back nothing that a
        // read can tell from a failure.
        if (text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) {
            throw py::value_error(std::string(text.empty() ? "the text is empty" : "the text holds only blanks") +
                                  ", which the module could not give back as a tuning file");
        }
        std::vector<unsigned char> blob;
        const int zlibStatus = withoutGil([&] { return exchange::facadeWithoutModule()->compression(text, blob); });
        if (zlibStatus != 0) {
            throw Failure(ErrorKind::Error, "compressing the text failed (zlib status " + std::to_string(zlibStatus) + ")",
                          {kKeptHint});
        }
        return update(text, blob, verify, backup);
    }

private:
    // Runs `step` with the GIL released (withoutGil), the module to itself
    // (one call at a time per Module, and the module's lock against other
    // processes) and the signals watched for a read to stop on. An
    // operation that ends while the interpreter exits parks its thread.
    template <typename Step>
    auto exclusively(Step&& step) -> decltype(step(std::declval<SignalWatch&>())) {
        if (closed_.load()) {
            throw std::invalid_argument("I/O operation on a closed tessaly.Module");
        }
        ReadStop stop;
        try {
            return withoutGil([&] { return underLock(step, stop); });
        } catch (const ReadStopped&) {
            stop.raise();
        }
    }

    // The part of exclusively() without the GIL.
    template <typename Step>
    auto underLock(Step& step, ReadStop& stop) -> decltype(step(std::declval<SignalWatch&>())) {
        parkWhileExiting();
        const std::lock_guard<std::mutex> lock(mutex_);
        if (closed_.load()) {
            throw std::invalid_argument("I/O operation on a closed tessaly.Module");
        }
        std::unique_ptr<exchange::ModuleLock> moduleLock;
        try {
            moduleLock = exchange::ModuleLock::forModule(bus_);
        } catch (const exchange::Fault& fault) {
            throw faultFailure(fault);
        }
        std::optional<decltype(step(std::declval<SignalWatch&>()))> result;
        std::exception_ptr failure;
        {
            SignalWatch watch(SignalWatch::Kind::Read, stop);
            try {
                result.emplace(step(watch));
            } catch (const abi::__forced_unwind&) {
                throw;  // the end of this thread, which must go on
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The GIL may not be taken again once the interpreter exits.
        parkWhileExiting();
        if (failure) {
            std::rethrow_exception(failure);
        }
        return std::move(*result);
    }

    // The stored text; a stop of the watch ends it.
    std::string download(SignalWatch& watch) {
        exchange::DownloadOptions options;
        options.stop = [&] { return watch.stopRead(); };
        const exchange::Download download = exchange::downloadStored(bus_, options);
        if (download.outcome == exchange::Download::Outcome::Stopped) {
            throw ReadStopped{};
        }
        requireText(bus_, download);
        return download.text;
    }

    // The update with what comes before it and after: the backup of the
    // stored text, the upload, the read-back. Gives the backup's path.
    std::optional<std::string> update(const std::string& text, std::vector<unsigned char>& blob, bool verify,
                                      bool backup) {
        return exclusively([&](SignalWatch& watch) {
            const Previous previous = backup ? keepPrevious(watch) : Previous();
            // Here the text to store and the one that it replaces are both at hand.
            const std::vector<std::string> backupHint =
                previous.backup ? std::vector<std::string>{"the backup of the previous tuning file is " +
                                                           *previous.backup}
                                : std::vector<std::string>{};
            exchange::Upload upload;
            {
                // From here on nothing but the end of the update ends it.
                const HeldSignals held;
                ReadStop none;
                const SignalWatch updating(SignalWatch::Kind::Update, none);
                upload = exchange::storeBlob(bus_, blob, {});
            }
            if (!upload.stored) {
                throw uploadFailure(bus_, upload, backupHint);
            }
            if (verify) {
                verifyStored(watch, text, backupHint);
            }
            return previous.backup;
        });
    }

    // What the module stored before an update: its text, and the backup
    // that keeps it. Neither when it stores nothing.
    struct Previous {
        std::optional<std::string> text;
        std::optional<std::string> backup;
    };

    Previous keepPrevious(SignalWatch& watch) {
        const exchange::ModuleCheck gate = exchange::checkModule(bus_, exchange::StoredSize::Read);
        requirePresent(bus_, gate, {kKeptHint});
        if (gate.sizeFailed) {
            throw transferFailed(bus_, "reading the stored size", gate.sizeError, {kKeptHint});
        }
        Previous previous;
        if (gate.storedSize == Ovelin::protocol::kNothingStored) {
            return previous;
        }
        exchange::DownloadOptions options;
        options.version = true;
        options.stop = [&] { return watch.stopRead(); };
        const exchange::Download stored = exchange::downloadStored(bus_, options);
        if (stored.outcome == exchange::Download::Outcome::Stopped) {
            throw ReadStopped{};
        }
        requireText(bus_, stored, "reading the backup failed: ",
                    {kKeptHint, "backup=False stores the text without a backup"});
        try {
            previous.backup = exchange::saveBackup(
                stored.text, exchange::backupBusLabel(bus_, exchange::emulatedStatePath().has_value()), stored.version);
        } catch (const exchange::Fault& fault) {
            throw faultFailure(fault, {kKeptHint, "make room for the backup, or set XDG_STATE_HOME to a folder "
                                                  "where it can be kept; backup=False stores without one"});
        }
        previous.text = stored.text;
        return previous;
    }

    void verifyStored(SignalWatch& watch, const std::string& text, const std::vector<std::string>& hints) {
        std::string stored;
        try {
            stored = download(watch);
        } catch (Failure& failure) {
            failure.message = "the module reported the update stored, but reading it back failed: " + failure.message;
            failure.hints.insert(failure.hints.end(), hints.begin(), hints.end());
            throw;
        }
        if (stored != text) {
            const std::size_t offset = firstDifference(stored, text);
            std::vector<std::string> lines = {"write it again; read_json() gives what the module holds now"};
            lines.insert(lines.end(), hints.begin(), hints.end());
            Failure failure(ErrorKind::Verify,
                            "the module on " + busNode(bus_) +
                                " reported the update stored, but the text read back differs from the one sent, "
                                "from byte " + std::to_string(offset) + " on (" + std::to_string(stored.size()) +
                                " bytes read back, " + std::to_string(text.size()) + " sent)",
                            std::move(lines));
            failure.numbers["offset"] = static_cast<long long>(offset);
            throw Failure(std::move(failure));
        }
    }

    const int bus_;
    std::mutex mutex_;
    std::atomic<bool> closed_{false};
};

py::dict exportTuning(BusArgument bus, const std::optional<std::string>& target, bool force, bool addHdrModes) {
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
    if (addHdrModes && asked != kTargetPisp) {
        throw py::value_error("add_hdr_modes adds the HDR modes of pisp, and the export is for " + asked);
    }
    std::string stored;
    {
        Module module(bus);
        stored = module.readStored();
        module.close();
    }
    const std::string exportedName = std::string(kStoredName) + " for " + asked;
    std::string exported;
    Report report;
    std::vector<Finding> changes;
    std::string typed;
    withoutGil([&] {
        const std::unique_ptr<Document> document = gatedDocument(stored, kStoredName);
        exported = convertedText(*document, kStoredName, layoutOfTarget(asked));
        if (addHdrModes) {
            exported = withTemplateHdrModes(exported).text;
        }
        const Document result(exported);
        report = check(result, asked);
        if (exported != stored) {
            changes = defaultModeChanges(*document, result);
        }
        if (report.loads()) {
            typed = typedText(result);
        }
    });
    if (!report.loads() && !force) {
        std::vector<std::string> errors;
        for (const Finding& finding : report.findings) {
            if (finding.severity == Severity::Error) {
                errors.push_back(formatFinding(exportedName, finding));
            }
        }
        errors.emplace_back("force=True returns it all the same");
        Failure failure(ErrorKind::Tuning, formatSummary(exportedName, report), std::move(errors));
        failure.report = viewOf(report, exportedName);
        throw Failure(std::move(failure));
    }
    // With force, the errors of a file that libcamera would not load are
    // warnings too.
    for (const Finding& finding : report.findings) {
        if (finding.severity != Severity::Note) {
            warn(tuningWarning(), formatFinding(exportedName, finding));
        }
    }
    for (const Finding& change : changes) {
        warn(tuningWarning(), formatFinding(exportedName, change));
    }
    // A file that libcamera would not load (with force) is typed from its text.
    return py::dict(typed.empty() ? typedTuning(exported) : typedJson(typed));
}

}  // namespace

void defineModule(py::module_& module) {
    packageClass<Module>(module, "Module",
                         "The camera module on one I2C bus: Module(1), Module(\"i2c-1\") or Module(\"/dev/i2c-1\").\n\n"
                         "Opening fails with BusError when the bus node is missing or may not be opened. Each "
                         "operation takes the module's lock, which the tessaly tool takes too (BusyError when "
                         "another program holds it for more than 3 s), asks for the module first and raises "
                         "NoModuleError when it does not answer. Operations end with close(), or the end of a "
                         "with block.")
        .def(py::init<BusArgument>(), py::arg("bus") = 1)
        .def_property_readonly("bus", &Module::bus, "The bus number.")
        .def_property_readonly("node", &Module::node, "The bus node, \"/dev/i2c-N\".")
        .def_property_readonly("closed", &Module::closed, "Whether close() was called.")
        .def_property_readonly("present", &Module::present,
                               "Whether the module answers with its identity; False when nothing or another "
                               "device answers at its address.")
        .def_property_readonly("version", &Module::version, "The module's version word, such as 0x00010006.")
        .def("info", &Module::info, py::arg("index"), "The module's info word of index (0 to 4294967295).")
        .def("read_bytes", &Module::readBytes,
             "The tuning file that the module stores, as the bytes that were stored (about 3 ms per 64 bytes). "
             "Other threads run meanwhile; Ctrl-C stops it with KeyboardInterrupt.")
        .def("read_json", &Module::readJson,
             "The tuning file that the module stores, as text, exactly as it was stored; StoredDataError when "
             "it is no UTF-8 text (read_bytes() gives it then).")
        .def("read_tuning", &Module::readTuning,
             "The tuning file that the module stores, as a dict whose values are typed as libcamera reads them "
             "(ints, floats, bools; other values str), whether the stored text quotes them or not. A text that is no "
             "JSON object, or that repeats a key, raises TuningError.")
        .def("write_json", &Module::writeJson, py::arg("text"), py::arg("verify") = true, py::arg("backup") = true,
             "Stores text on the module in place of its tuning file, as it is: about half a minute for a pisp "
             "file, during which other threads run. With backup, first keeps what the module stores as a file "
             "under $XDG_STATE_HOME/tessaly/backups/, as the tessaly tool does, and returns its path (None when "
             "nothing was stored or without backup). With verify, reads the text back and raises VerifyError "
             "when a byte differs.\n\n"
             "Once the update has started it is finished whatever signal comes and whatever the other threads "
             "do; the signal is delivered afterwards. Nothing checks the text: tessaly.check() tells whether "
             "libcamera loads it.")
        .def("changes", &Module::changes, py::arg("text"),
             "What writing text would change against the tuning file that the module stores, read first (about "
             "3 ms per 64 bytes): a tessaly.Diff, as tessaly.diff(stored, text) gives it, whose same is True "
             "when the module already stores this tuning; None when the module stores no tuning file that "
             "libcamera reads.")
        .def("close", &Module::close,
             "Ends the Module once an operation of another thread has ended; the operations then raise "
             "ValueError.")
        .def("__enter__", [](Module& self) -> Module& { return self; }, py::return_value_policy::reference)
        .def("__exit__",
             // Returns None: an exception of the with block goes on.
             [](Module& self, const py::args&) { self.close(); })
        .def("__repr__", [](const Module& self) {
            return "<tessaly.Module " + self.node() + (self.closed() ? " (closed)>" : ">");
        });

    module.def("export", &exportTuning, py::arg("bus") = 1, py::arg("target") = py::none(), py::kw_only(),
               py::arg("force") = false, py::arg("add_hdr_modes") = false,
               "The module's tuning file for this board's libcamera pipeline, as the dict that "
               "Picamera2(tuning=...) takes: read from the module on bus, converted to the pipeline's layout "
               "(legacy to vc4, and for pisp on to pisp), and checked; its values are typed as read_tuning()'s.\n\n"
               "target (\"bcm2835\", \"vc4\" or \"pisp\") defaults to the board's pipeline. A file that "
               "libcamera would not load raises TuningError, unless force is true: then it is returned, each "
               "error of the check a TuningWarning. Each warning of the check, and each default AGC mode that the "
               "conversion changes, is a TuningWarning.\n\n"
               "add_hdr_modes, for pisp only, adds to \"rpi.hdr\" the modes of TEMPLATE's that it lacks, after its "
               "own, as tessaly export --add-hdr-modes does.");
}

}  // namespace tessaly::python
