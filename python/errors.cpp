// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly.Error and its subclasses, tessaly.TuningWarning, and the
// translation of a Failure into the Python exception of its kind.
#include <pybind11/stl.h>

#include <zlib.h>

#include <cstdlib>

#include "binding.hpp"

namespace tessaly::python {

namespace {

// Makes the package's exception classes and turns a thrown Failure into an instance of the class
// for its kind. defineErrors comes first: it fills the map from kind to class, sets the warning
// type and registers the translator. When a Failure then reaches pybind11, the translator passes
// it to raise(), which looks up the class and leaves the finished exception pending in the
// interpreter. inflateFault uses none of this state and only rewords a message.
struct ErrorClass {
    ErrorKind kind;
    const char* name;
    const char* doc;
};

// The exception classes, the base first; each is a subclass of
// tessaly.Error (TuningError also of ValueError).
constexpr ErrorClass kErrorClasses[] = {
    {ErrorKind::Error, "Error",
     "What went wrong in tessaly. The message says what failed and why; the attribute hints holds its "
     "lines after the first, which say what to do."},
    {ErrorKind::Bus, "BusError",
     "The bus node cannot be opened: it does not exist, or this user may not open it. errno: the cause."},
    {ErrorKind::NoModule, "NoModuleError",
     "No camera module answers on the bus: nothing answers at its address, or another device does. "
     "identity: the other device's identity word, else None."},
    {ErrorKind::Transfer, "TransferError",
     "A transfer on the bus failed. step: what was being done; errno: the cause, or None for a "
     "transfer that the kernel reports incomplete without one."},
    {ErrorKind::Update, "UpdateError",
     "The module did not report the update stored: it refused it (status 2: the data does not match "
     "its checksum; 3: it has no room) or gave no verdict in time. status and detail: the values it "
     "gave, or None."},
    {ErrorKind::Verify, "VerifyError",
     "The module reported the update stored, but the text read back differs from the one sent. "
     "offset: the first byte that differs."},
    {ErrorKind::StoredData, "StoredDataError",
     "The module gives no tuning text: it stores nothing, or its data does not inflate, or inflates "
     "to an empty text."},
    {ErrorKind::Tuning, "TuningError",
     "A tuning text that does not convert, cannot be read as JSON, or that libcamera would not load. "
     "finding: the finding at fault, or None; report: the check's Report where one was made, else None."},
    {ErrorKind::Busy, "BusyError",
     "Another program, such as the tessaly tool, exchanges with the module and holds its lock. holder: "
     "that program, \"process 1234 (tessaly)\", or \"another process\"."},
};

// The handles count no references: the one that creating each class gave is never released, which
// keeps them valid. A new ErrorKind needs a row in kErrorClasses, or at() in raise() throws.
std::map<ErrorKind, py::handle>& classes() {
    static std::map<ErrorKind, py::handle> made;
    return made;
}

PyObject* gTuningWarning = nullptr;

// Needs the GIL. It throws nothing for the Failure itself but sets Python's error indicator and
// returns, which pybind11 takes as translated.
void raise(const Failure& failure) {
    std::string message = failure.message;
    for (const std::string& hint : failure.hints) {
        message += "\n  " + hint;
    }
    const py::handle type = classes().at(failure.kind);
    py::object error = type(message);
    error.attr("hints") = failure.hints;
    // An empty optional becomes None, so the attribute exists but has no value; a name that was
    // never put in the map gets no attribute.
    for (const auto& [name, value] : failure.numbers) {
        error.attr(name.c_str()) = value ? py::object(py::int_(*value)) : py::object(py::none());
    }
    for (const auto& [name, value] : failure.texts) {
        error.attr(name.c_str()) = value;
    }
    // A TuningError has both attributes even when they are None. The casts need FindingView and
    // ReportView registered with pybind11 by then.
    if (failure.kind == ErrorKind::Tuning) {
        error.attr("finding") = failure.finding ? py::cast(*failure.finding) : py::object(py::none());
        error.attr("report") = failure.report ? py::cast(*failure.report) : py::object(py::none());
    }
    PyErr_SetObject(type.ptr(), error.ptr());
}

}  // namespace

// For "Exception during zlib decompression: (-5) incomplete or truncated stream" the status is -5,
// Z_BUF_ERROR, and the answer says that the data was cut short.
std::string inflateFault(const std::string& libraryMessage) {
    // The library's words: "Exception during zlib decompression: (STATUS) MSG",
    // or a message of its own when zlib cannot start.
    static const std::string kPrefix = "Exception during zlib decompression: (";
    if (libraryMessage.rfind(kPrefix, 0) != 0) {
        return "zlib could not start inflating it, for want of memory";
    }
    // atoi stops at the closing bracket, so "-3) incorrect header check" gives -3.
    const int status = std::atoi(libraryMessage.c_str() + kPrefix.size());
    // Searched from the status on, so the bracket found is the one that closes it; without one the
    // detail stays empty and the words leave it out.
    const std::size_t close = libraryMessage.find(") ", kPrefix.size());
    const std::string detail = close == std::string::npos ? std::string() : libraryMessage.substr(close + 2);
    switch (status) {
    case Z_BUF_ERROR:
        return "it ends before its zlib stream does, so it was cut short";
    case Z_DATA_ERROR:
        return "it is no zlib stream, or a damaged one" +
               (detail.empty() ? std::string() : " (zlib: " + detail + ")");
    case Z_MEM_ERROR:
        return "there was not enough memory to inflate it";
    case Z_NEED_DICT:
        return "its zlib stream needs a preset dictionary, which the stream of a tuning file never does";
    default:
        return "zlib stopped with status " + std::to_string(status) + (detail.empty() ? std::string() : ": " + detail);
    }
}

void warn(PyObject* category, const std::string& message) {
    // Nonzero means that a warning filter made the warning an exception, which is pending and must
    // go on to the caller.
    if (PyErr_WarnEx(category, message.c_str(), 1) != 0) {
        throw py::error_already_set();
    }
}

PyObject* tuningWarning() {
    return gTuningWarning;
}

void defineErrors(py::module_& module) {
    // Null until the Error row has been handled, so that row must stay first in the table: the
    // later rows derive from it.
    PyObject* base = nullptr;
    for (const ErrorClass& entry : kErrorClasses) {
        const std::string qualified = std::string("tessaly.") + entry.name;
        // The tuple lets both "except tessaly.Error" and "except ValueError" catch a TuningError.
        py::object bases = entry.kind == ErrorKind::Error    ? py::reinterpret_borrow<py::object>(PyExc_Exception)
                           : entry.kind == ErrorKind::Tuning ? py::make_tuple(py::handle(base), py::handle(PyExc_ValueError))
                                                             : py::reinterpret_borrow<py::object>(base);
        PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), entry.doc, bases.ptr(), nullptr);
        if (type == nullptr) {
            throw py::error_already_set();
        }
        if (entry.kind == ErrorKind::Error) {
            base = type;
        }
        // The module keeps its reference for the life of the interpreter.
        module.add_object(entry.name, py::handle(type));
        classes()[entry.kind] = py::handle(type);
    }
    gTuningWarning = PyErr_NewExceptionWithDoc(
        "tessaly.TuningWarning",
        "A finding of the check that does not stop libcamera from loading the file, and a default mode "
        "of \"rpi.agc\" that a conversion changes.",
        PyExc_UserWarning, nullptr);
    if (gTuningWarning == nullptr) {
        throw py::error_already_set();
    }
    module.add_object("TuningWarning", py::handle(gTuningWarning));

    // Only a Failure is caught here; any other exception leaves the lambda, and pybind11 tries its
    // next translator.
    py::register_exception_translator([](std::exception_ptr pending) {
        try {
            if (pending) {
                std::rethrow_exception(pending);
            }
        } catch (const Failure& failure) {
            raise(failure);
        }
    });
}

}  // namespace tessaly::python
