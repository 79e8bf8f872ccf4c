// SPDX-License-Identifier: LGPL-2.1-or-later
// What the parts of the Python module share: the failures that become
// tessaly.Error subclasses, the views of a check's findings, and the steps
// that turn a tuning text into another layout as the tool does.
#ifndef TESSALY_PYTHON_BINDING_HPP
#define TESSALY_PYTHON_BINDING_HPP

#include <pybind11/pybind11.h>

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/check/tuning_check.hpp"
#include "src/check/typed_text.hpp"

namespace tessaly::python {

namespace py = pybind11;

// A finding as Python sees it: plain values, and its line of text for the
// name that the text was given.
struct FindingView {
    std::string severity;  // "error", "warning" or "note"
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string path;
    std::string what;
    std::string remedy;
    std::string message;
    bool aborts = false;
    std::string text;  // FILE:LINE: severity: PATH: message
};

struct ReportView {
    std::string target;
    bool loads = false;
    bool strictJson = false;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t notes = 0;
    std::size_t omitted = 0;
    std::vector<FindingView> findings;
    std::string summary;  // FILE: loads on pisp (2 warnings)
};

FindingView viewOf(const Finding& finding, const std::string& name);
ReportView viewOf(const Report& report, const std::string& name);

// A diff as Python sees it: tessaly.Diff, its tessaly.Change entries and
// their tessaly.Table summaries.
struct TableView {
    std::size_t values = 0;
    std::size_t changed = 0;
    double largest = 0;
    std::size_t index = 0;
    std::optional<std::size_t> column;  // a grid's, counted from 1
    std::optional<std::size_t> row;
    int width = 0;
    int height = 0;
    std::string resampled;  // "first", "second" or ""
};

struct ChangeView {
    std::string kind;
    std::string block;
    std::string member;
    std::string before;
    std::string after;
    std::string effect;
    std::uint32_t lineBefore = 0;
    std::uint32_t lineAfter = 0;
    std::optional<TableView> table;
    std::string text;  // BLOCK MEMBER: what changed
};

struct DiffView {
    bool same = true;
    std::size_t count = 0;
    std::size_t omitted = 0;
    std::vector<ChangeView> changes;
    std::vector<std::string> notes;
    std::string text;  // the lines of `tessaly diff`, the summary last
};

// What writing `written` over `stored` changes; nothing when libcamera
// cannot read either text. Runs without the GIL.
std::optional<DiffView> changesOnWrite(const std::string& stored, const std::string& written);

// The subclasses of tessaly.Error.
enum class ErrorKind {
    Error,       // tessaly.Error itself
    Bus,         // BusError: the bus node cannot be opened
    NoModule,    // NoModuleError: no module answers on the bus
    Transfer,    // TransferError: a transfer failed
    Update,      // UpdateError: the module did not report the update stored
    Verify,      // VerifyError: the text read back differs
    StoredData,  // StoredDataError: the module gives no tuning text
    Tuning,      // TuningError: a text that does not convert, read or load
    Busy,        // BusyError: another program holds the module's lock
};

// A failure to be raised as a tessaly.Error subclass. It is made and thrown
// without the GIL; the exception translator makes the Python exception.
// Its message is the first line, then each hint on a line of its own.
struct Failure : std::exception {
    Failure(ErrorKind errorKind, std::string firstLine, std::vector<std::string> hintLines = {})
        : kind(errorKind), message(std::move(firstLine)), hints(std::move(hintLines)) {}
    const char* what() const noexcept override { return message.c_str(); }

    ErrorKind kind;
    std::string message;
    std::vector<std::string> hints;
    std::map<std::string, std::optional<long long>> numbers;  // attributes: errno, status, detail, ...
    std::map<std::string, std::string> texts;                 // attributes: step
    std::optional<FindingView> finding;
    std::optional<ReportView> report;
};

// The name under which a text is shown when the caller gives none.
inline constexpr const char* kDefaultTextName = "<text>";

// The target of a pipeline or layout name ("bcm2835", "vc4", "pisp"), or
// ValueError.
std::string targetArgument(const std::string& name);
// The target of this board's pipeline, from its device tree, or nothing off a
// Raspberry Pi; each device-tree file that cannot be read is a RuntimeWarning.
// Needs the GIL.
std::optional<std::string> boardTarget();

// The text read once, when it passes the gate of the conversions (strict
// JSON, no repeated key); else a TuningError naming it `name`.
std::unique_ptr<Document> gatedDocument(std::string text, const std::string& name);
// The text of `document` in `layout` ("vc4" or "pisp"), through the
// library's conversions; unchanged when it has that layout already. A
// refusal is a TuningError in the file's terms.
std::string convertedText(const Document& document, const std::string& name, const std::string& layout);

// Why data does not inflate, in words, from the message of the exception
// that the library's decompress throws: "it ends before its zlib stream
// does, so it was cut short" for zlib's Z_BUF_ERROR.
std::string inflateFault(const std::string& libraryMessage);
// A tuning text as Python objects, typed as libcamera reads it: json.loads
// of its typed text, so that numbers are ints and floats and booleans bools.
// The text is one that libcamera reads. Needs the GIL.
py::object typedTuning(const std::string& text);
// The same for a text typed already (by typedText or typedDocument):
// json.loads of it. Needs the GIL.
py::object typedJson(const std::string& typed);

// Issues a Python warning of `category`. Needs the GIL.
void warn(PyObject* category, const std::string& message);
// tessaly.TuningWarning.
PyObject* tuningWarning();

// A class of the package, made in `module`: tessaly.NAME in the signatures
// of the methods defined on it after, and in its repr.
template <typename T>
py::class_<T> packageClass(py::module_& module, const char* name, const char* doc) {
    py::class_<T> made(module, name, doc);
    made.attr("__module__") = "tessaly";
    return made;
}

void defineErrors(py::module_& module);
void defineTuning(py::module_& module);
void defineModule(py::module_& module);

}  // namespace tessaly::python

#endif  // TESSALY_PYTHON_BINDING_HPP
