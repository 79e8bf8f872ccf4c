// SPDX-License-Identifier: LGPL-2.1-or-later
// The functions on tuning texts: convert, convert_pisp, check, diff, show,
// board, resample_table and TEMPLATE, with the classes Finding, Report,
// Diff, Change, Table and Board.
#include <pybind11/stl.h>

#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "binding.hpp"
#include "src/check/board.hpp"
#include "src/check/conversion.hpp"
#include "src/check/document.hpp"
#include "src/check/hdr_modes.hpp"
#include "src/exchange/facade_without_module.hpp"
#include "src/check/json_scan.hpp"
#include "ovelin_tessaly.hpp"
#include "src/check/report_text.hpp"
#include "src/check/safe_text.hpp"
#include "src/check/targets.hpp"
#include "src/check/text_gate.hpp"
#include "src/diff/diff_text.hpp"
#include "src/diff/tuning_diff.hpp"
#include "src/show/tuning_page.hpp"
#include "src/tuning/grid_sizes.hpp"
#include "text_arguments.hpp"
#include "without_gil.hpp"
#include "src/check/typed_text.hpp"

namespace tessaly::python {

namespace {

// What to do about a text that the gate refuses, in a Python program's terms.
std::vector<std::string> gateHints(const TextRefusal& refusal, const std::string& name) {
    // The return after the switch serves only a kind that no case names, and it gives no hints.
    // gatedDocument() passes the list on to the TuningError beside the refusal's own message.
    switch (refusal.kind) {
    case TextRefusal::Kind::TrailingCommas:
        return {"remove the trailing commas (" + linesPhrase(refusal.lines) +
                "): libcamera reads them, the library's reader does not"};
    // No hint goes with this kind, so the refusal's message stands alone in the error.
    case TextRefusal::Kind::TooDeep:
        return {};
    case TextRefusal::Kind::NotJson:
        return {"the library reads JSON only; correct the text there (tessaly.check() says whether libcamera "
                "reads it)"};
    // One hint for each repeated key, in the order of the refusal. gatedDocument() also hands the
    // first of them to the program as the error's finding.
    case TextRefusal::Kind::RepeatedKeys: {
        std::vector<std::string> hints;
        for (const Finding& finding : refusal.repeatedKeys) {
            hints.push_back(formatFinding(name, finding));
        }
        return hints;
    }
    }
    return {};
}

// The facade's vc4 conversion, on a facade without a module.
int legacyToVc4(std::string& text) {
    // The text is replaced in place and the facade's int goes back as it is. convertedText()
    // passes this function to convertTuning(), so its signature has to stay what that call takes.
    return exchange::facadeWithoutModule()->convert(text);
}

// A TuningError for a converted text that libcamera would not load, its
// errors named as in the text that would be returned.
void refuseUnloadable(const Document& original, const Document& converted, const std::string& name,
                      const std::string& layout) {
    // The findings' lines count in the converted text, not in the caller's, so the name has to say
    // which one is meant: "a.json" for pisp becomes "a.json converted to pisp" in the hints, the
    // summary and the report alike.
    const std::string convertedName = name + " converted to " + layout;
    const Report report = checkConverted(original, converted, layout);
    // Warnings and notes do not stop a conversion. They are dropped here with the report, and a
    // program that wants them calls check() on the result.
    if (report.loads()) {
        return;
    }
    std::vector<std::string> errors;
    // Only errors become hints. The other findings that the report kept still reach the program
    // through failure.report below.
    for (const Finding& finding : report.findings) {
        if (finding.severity == Severity::Error) {
            errors.push_back(formatFinding(convertedName, finding));
        }
    }
    // This comes last, after the errors it would override. With force set, convertTo() does not
    // call this function at all.
    errors.emplace_back("force=True returns it all the same");
    // The errors are moved into the failure here and must not be read afterwards. The report is
    // still whole, and the next line takes its view from it.
    Failure failure(ErrorKind::Tuning, formatSummary(convertedName, report), std::move(errors));
    failure.report = viewOf(report, convertedName);
    throw Failure(std::move(failure));
}

// The text converted to `layout`; for pisp with `addHdrModes`, with the
// template's HDR modes that its "rpi.hdr" lacks, before it is checked.
std::string convertTo(const std::string& layout, std::string text, const std::string& name, bool force,
                      bool addHdrModes) {
    // The lambda runs without the GIL, so it must not touch a Python object. Everything it uses is
    // a C++ string, a bool or a Document.
    return withoutGil([&] {
        // The original document has to live until the end of the lambda, because
        // refuseUnloadable() below needs it beside the converted one.
        const std::unique_ptr<Document> document = gatedDocument(std::move(text), name);
        std::string result = convertedText(*document, name, layout);
        // The modes go in before the text is typed and checked, so the returned text and the
        // checked text both hold them. convert() passes false here and only convert_pisp() can ask
        // for them.
        if (addHdrModes) {
            result = withTemplateHdrModes(result).text;
        }
        // The converted text is read once: its typed text, and the tree of
        // that, which the check reads.
        const Document converted = typedDocument(result);
        // force skips this check alone. A text that gatedDocument() or convertedText() refuses
        // still raises TuningError, since there is then no converted text to return.
        if (!force) {
            refuseUnloadable(*document, converted, name, layout);
        }
        // The typed text is returned, not `result`, so the caller gets the very text that was
        // checked.
        return converted.text();
    });
}

// The target is settled before the GIL is released: boardTarget() may issue Python warnings, which
// need it. An unknown target therefore raises ValueError before the text is read at all. With no
// target given and no board found, the empty string goes to check().
ReportView reportOn(TuningText text, const std::optional<Label>& target, const Label& name) {
    const std::string asked = target ? targetArgument(target->bytes) : boardTarget().value_or("");
    return withoutGil([&] {
        const Document document(std::move(text.bytes));
        return viewOf(check(document, asked), name.bytes);
    });
}

// The page of `tessaly show`; a text that libcamera cannot read at all is a
// TuningError naming its line, as the tool refuses it.
std::string pageOf(TuningText text, const std::optional<Label>& target, const Label& name) {
    // Unlike reportOn(), this does not ask for the board: with no target given, the empty string
    // goes to check(), so the page does not depend on the machine that makes it.
    const std::string asked = target ? targetArgument(target->bytes) : "";
    return withoutGil([&] {
        const Document document(std::move(text.bytes));
        const Report report = check(document, asked);
        // Only a text with a fault in its tree is refused. One that reads but would not load still
        // gets its page, with the errors shown on it. The test for findings guards the calls of
        // front() below.
        if (document.tree().fault() && !report.findings.empty()) {
            Failure failure(ErrorKind::Tuning, formatFinding(name.bytes, report.findings.front()));
            failure.finding = viewOf(report.findings.front(), name.bytes);
            failure.report = viewOf(report, name.bytes);
            throw Failure(std::move(failure));
        }
        return tuningPage(name.bytes, document, report);
    });
}

// The board's model and pipeline.
struct BoardView {
    std::string model;
    std::string target;
};

// Looks for the board anew at each call and keeps nothing between calls. The caller must hold the
// GIL, because the warnings go out as Python RuntimeWarnings. They are issued before the board is
// tested, so a program sees them also when the answer is None.
std::optional<BoardView> boardOfThisMachine() {
    std::vector<std::string> warnings;
    const std::optional<Board> board = detectBoard(warnings);
    for (const std::string& warning : warnings) {
        warn(PyExc_RuntimeWarning, warning);
    }
    if (!board) {
        return std::nullopt;
    }
    return BoardView{board->model, board->target};
}

// Copies a Diff into plain values for Python, so that the view needs neither the Diff nor the two
// documents afterwards. The list of changes holds all that the Diff kept, while the text shows no
// more than kShownChanges allows.
DiffView diffView(const Diff& diff) {
    DiffView view;
    view.same = diff.same();
    view.count = diff.count;
    view.omitted = diff.omitted();
    view.notes = diff.notes;
    for (const Change& change : diff.changes) {
        // The values fill ChangeView by position, so their order must follow its declaration. The
        // nullopt holds the place of the table, which is set below for a change that has one.
        ChangeView entry{changeKindName(change.kind), change.block, change.member, change.before, change.after,
                         change.effect, change.lineBefore, change.lineAfter, std::nullopt, changeLine(change)};
        if (change.table) {
            const TableChange& table = *change.table;
            TableView summary;
            summary.values = table.values;
            summary.changed = table.changed;
            summary.largest = table.largest;
            summary.index = table.index;
            // A plain list has width 0: its column and row stay unset, and the division is never
            // by zero. In a grid 16 wide, index 37 gives column 37 % 16 + 1 = 6 and row 37 / 16 +
            // 1 = 3.
            if (table.width > 0) {
                summary.column = table.index % std::size_t(table.width) + 1;
                summary.row = table.index / std::size_t(table.width) + 1;
            }
            summary.width = table.width;
            summary.height = table.height;
            // A resampled width of 0 means that the tables were compared as they stood. Otherwise
            // the flag tells which text's grid was resampled.
            summary.resampled = table.resampledWidth == 0 ? "" : table.resampledFirst ? "first" : "second";
            entry.table = summary;
        }
        view.changes.push_back(std::move(entry));
    }
    // Each line ends in a newline and the summary added after the loop does not, so the text
    // prints without a blank line at its end. With no change lines the summary stands alone.
    for (const std::string& line : diffLines(diff, kShownChanges)) {
        view.text += line + "\n";
    }
    view.text += diffSummary(diff);
    return view;
}

// A text for diff(): read, or a TuningError with the line that stops it.
std::unique_ptr<Document> readDocument(std::string text, const std::string& name) {
    // This does not go through gatedDocument(), whose gate is for the conversions. Here only what
    // readFaults() returns stops the text, and the error carries the first fault alone, both in
    // its message and as its finding.
    auto document = std::make_unique<Document>(std::move(text));
    const std::vector<Finding> faults = readFaults(*document);
    if (!faults.empty()) {
        Failure failure(ErrorKind::Tuning, name + " does not read as a tuning file: " + formatFinding(name, faults.front()),
                        {"tessaly.check() says what libcamera makes of it"});
        failure.finding = viewOf(faults.front(), name);
        throw Failure(std::move(failure));
    }
    return document;
}

// Reads the two texts in order, so when both are at fault the error names the first. The tolerance
// is tested before either text is read.
DiffView diffTexts(TuningText first, TuningText second, double tolerance, const std::pair<Label, Label>& names) {
    // The negated comparison also catches NaN, for which every ordered comparison is false;
    // `tolerance < 0` would let it through. Infinity passes the first test and fails the second.
    // Exactly 0 is valid and is the default.
    if (!(tolerance >= 0) || !std::isfinite(tolerance)) {
        throw py::value_error("tolerance must be a ratio of 0 or more, such as 0.001, not " + std::to_string(tolerance));
    }
    return withoutGil([&] {
        const std::unique_ptr<Document> before = readDocument(std::move(first.bytes), names.first.bytes);
        const std::unique_ptr<Document> after = readDocument(std::move(second.bytes), names.second.bytes);
        DiffOptions options;
        options.tolerance = tolerance;
        return diffView(diff(*before, *after, options));
    });
}

// A side of a lens-shading grid, from 1 to the longest that resampleTable
// is made for; checked before anything is allocated.
int gridSide(const py::int_& value, const char* name) {
    // For an int beyond long long this call sets overflow to 1 or -1 and returns -1 without
    // raising. 2**70 thus ends in the ValueError below, like 0 or -3, and not in an OverflowError.
    int overflow = 0;
    const long long side = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    // The range is tested on the long long, before the cast, so the narrowing to int cannot change
    // the value.
    if (overflow == 0 && side >= 1 && side <= Ovelin::tuning::kMaxAlscSide) {
        return static_cast<int>(side);
    }
    // Python formats the rejected value itself, because after an overflow `side` no longer holds
    // it.
    throw py::value_error(std::string(name) + " must be from 1 to " + std::to_string(Ovelin::tuning::kMaxAlscSide) +
                          ", the longest side of a lens-shading grid, not " + std::string(py::str(py::handle(value))));
}

// The sides come as Python ints and go through gridSide() first, each under its Python argument's
// name, so the error tells which one is wrong. They are converted before the GIL is released,
// since that reads Python objects.
std::vector<double> resample(const std::vector<double>& values, const py::int_& width, const py::int_& height,
                             const py::int_& newWidth, const py::int_& newHeight) {
    const int inW = gridSide(width, "width");
    const int inH = gridSide(height, "height");
    const int outW = gridSide(newWidth, "new_width");
    const int outH = gridSide(newHeight, "new_height");
    const unsigned long long cells = static_cast<unsigned long long>(inW) * static_cast<unsigned long long>(inH);
    // resampleTable() gets a bare pointer and the two sides, with no length, so this test is what
    // keeps it within the values. A grid of 16 x 12 needs exactly 192; neither fewer nor more are
    // accepted.
    if (values.size() != cells) {
        throw py::value_error(std::to_string(values.size()) + " values given for a grid of " + std::to_string(inW) +
                              " x " + std::to_string(inH) + ", which has " + std::to_string(cells));
    }
    return withoutGil([&] {
        boost::property_tree::ptree table;
        resampleTable(table, outW, outH, values.data(), inW, inH);
        std::vector<double> resampled;
        resampled.reserve(table.size());
        // The library leaves the resampled values as text, one child of the tree for each cell,
        // and they are read back in the tree's order. from_chars ignores the locale, so a decimal
        // comma set by the program does not matter.
        for (const auto& child : table) {
            const std::string& text = child.second.data();
            double value = 0;
            const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
            // The number must take up the whole text: "1.5x" reads as 1.5 but stops before the x,
            // and is refused. The runtime_error reaches Python as RuntimeError.
            if (read.ec != std::errc() || read.ptr != text.data() + text.size()) {
                throw std::runtime_error("the library gave the value '" + text + "', which is no number");
            }
            resampled.push_back(value);
        }
        return resampled;
    });
}

}  // namespace

// The name is worked into the text here, so str() on the Python object needs neither the name nor
// the Finding later.
FindingView viewOf(const Finding& finding, const std::string& name) {
    FindingView view;
    view.severity = severityName(finding.severity);
    view.line = finding.line;
    view.column = finding.column;
    view.path = finding.path.text();
    view.what = finding.what;
    view.remedy = finding.remedy;
    view.message = finding.message();
    view.aborts = finding.aborts;
    view.text = formatFinding(name, finding);
    return view;
}

// The three counts take in the findings that were not kept, so their sum may exceed the length of
// the list. `name` goes into the summary and into the text of each finding, and has to be the one
// that the caller knows the text by.
ReportView viewOf(const Report& report, const std::string& name) {
    ReportView view;
    view.target = report.target;
    view.loads = report.loads();
    view.strictJson = report.strictJson;
    view.errors = report.errors;
    view.warnings = report.warnings;
    view.notes = report.notes;
    view.omitted = report.omitted();
    for (const Finding& finding : report.findings) {
        view.findings.push_back(viewOf(finding, name));
    }
    view.summary = formatSummary(name, report);
    return view;
}

// Where readDocument() throws for a text that does not read, this gives nullopt, so that a caller
// can go on without a diff. One unreadable text of the two is enough. The options are left at
// their defaults.
std::optional<DiffView> changesOnWrite(const std::string& stored, const std::string& written) {
    const Document before(stored);
    const Document after(written);
    if (!readFaults(before).empty() || !readFaults(after).empty()) {
        return std::nullopt;
    }
    return diffView(diff(before, after));
}

// Turns the name that a program gave into the pipeline's own, or raises ValueError. A Label may
// hold bytes that are not UTF-8, so the message shows the name through printableText().
std::string targetArgument(const std::string& name) {
    const std::optional<std::string> target = targetOfPipeline(name);
    if (!target) {
        throw py::value_error("unknown target '" + printableText(name) + "': " + knownTargets() +
                              " (vc4 names bcm2835)");
    }
    return *target;
}

// Goes through boardOfThisMachine(), so it issues the same warnings and needs the GIL too.
std::optional<std::string> boardTarget() {
    const std::optional<BoardView> board = boardOfThisMachine();
    return board ? std::optional<std::string>(board->target) : std::nullopt;
}

// Every conversion in this file starts here. The caller owns the document returned, and a refused
// text leaves only as an exception, so the pointer is never null.
std::unique_ptr<Document> gatedDocument(std::string text, const std::string& name) {
    auto document = std::make_unique<Document>(std::move(text));
    if (std::optional<TextRefusal> refusal = textRefusal(*document, name)) {
        Failure failure(ErrorKind::Tuning, refusal->message, gateHints(*refusal, name));
        // Only repeated keys come with findings of their own. For the other kinds the error's
        // finding stays unset, and the message and hints say it all.
        if (!refusal->repeatedKeys.empty()) {
            failure.finding = viewOf(refusal->repeatedKeys.front(), name);
        }
        throw Failure(std::move(failure));
    }
    return document;
}

// Only the typing of the text runs without the GIL. It is held again for typedJson(), which makes
// Python objects.
py::object typedTuning(const std::string& text) {
    const std::string typed = withoutGil([&] { return typedText(text); });
    return typedJson(typed);
}

// Needs the GIL. Each call builds new objects, so a program may alter the result without touching
// another's.
py::object typedJson(const std::string& typed) {
    return py::module_::import("json").attr("loads")(typed);
}

// Any result but a refusal returns its text, also for a text that was in the layout already. A
// refusal becomes a TuningError whose hints run from the place of the fault, through the
// conversion's own, to the advice to call check().
std::string convertedText(const Document& document, const std::string& name, const std::string& layout) {
    const Conversion conversion = convertTuning(document, name, layout, legacyToVc4);
    if (conversion.result != Conversion::Result::Refused) {
        return conversion.text;
    }
    std::vector<std::string> hints = conversion.hints;
    if (conversion.fault) {
        // Put in front of the conversion's hints, so the reader sees where the text is wrong
        // before what to do about it.
        hints.insert(hints.begin(), formatFinding(name, *conversion.fault));
    }
    if (conversion.unexplained) {
        hints.emplace_back("tessaly.check() shows what libcamera makes of the text");
    }
    Failure failure(ErrorKind::Tuning, conversion.message, std::move(hints));
    if (conversion.fault) {
        failure.finding = viewOf(*conversion.fault, name);
    }
    throw Failure(std::move(failure));
}

// The classes are registered before the functions, and each before the class that holds it:
// Finding before Report, Table before Change, Change before Diff. pybind11 writes a signature when
// it defines the function, and a class not yet registered would show there under its C++ name.
void defineTuning(py::module_& module) {
    packageClass<FindingView>(module, "Finding",
                            "One thing that check() found in a text: where it is, how much it matters, what is "
                            "wrong and what to do.")
        .def_readonly("severity", &FindingView::severity,
                      "\"error\" (libcamera refuses the file or aborts the camera program), \"warning\" (it "
                      "loads, but not as written) or \"note\" (it loads; the library needs a change first).")
        .def_readonly("line", &FindingView::line, "The line, counted from 1; 0 for the whole text.")
        .def_readonly("column", &FindingView::column, "The column, counted from 1; 0 for none.")
        .def_readonly("path", &FindingView::path,
                      "The member, as algorithms[7].\"rpi.agc\".metering_modes; \"\" for the whole text.")
        .def_readonly("what", &FindingView::what, "What is wrong, in the file's terms.")
        .def_readonly("remedy", &FindingView::remedy, "What libcamera does about it, and what to do.")
        .def_readonly("message", &FindingView::message, "what and remedy, joined.")
        .def_readonly("aborts", &FindingView::aborts, "An error where libcamera aborts the camera program.")
        .def("__str__", [](const FindingView& view) { return view.text; })
        .def("__repr__", [](const FindingView& view) {
            return "<tessaly.Finding " + view.severity + " at line " + std::to_string(view.line) +
                   (view.path.empty() ? std::string() : ": " + view.path) + ">";
        });

    // The findings pass through the conversions of pybind11/stl.h, so each read of the attribute
    // makes a new list. Changing that list does not change the report.
    packageClass<ReportView>(module, "Report", "What check() found: whether libcamera loads the text, and why not.")
        .def_readonly("target", &ReportView::target,
                      "The target checked for: \"bcm2835\" or \"pisp\", the file's own when it names another, "
                      "\"\" for a text that is no tuning file.")
        .def_readonly("loads", &ReportView::loads, "libcamera loads the file: no error.")
        .def_readonly("strict_json", &ReportView::strictJson,
                      "The text is strict JSON, which the library's conversions need.")
        .def_readonly("errors", &ReportView::errors, "The number of errors, those not kept included.")
        .def_readonly("warnings", &ReportView::warnings, "The number of warnings.")
        .def_readonly("notes", &ReportView::notes, "The number of notes.")
        .def_readonly("omitted", &ReportView::omitted, "The findings counted but not kept (beyond the first 1,000).")
        .def_readonly("findings", &ReportView::findings, "The kept findings, in the order of the text.")
        .def_readonly("summary", &ReportView::summary, "One line: \"NAME: loads on pisp (2 warnings)\".")
        .def("__str__", [](const ReportView& view) { return view.summary; })
        .def("__repr__", [](const ReportView& view) { return "<tessaly.Report " + view.summary + ">"; });

    // column and row are optionals that diffView() fills only for a grid; pybind11/stl.h turns an
    // empty one into None.
    packageClass<TableView>(module, "Table", "A table of numbers that changed, value by value.")
        .def_readonly("values", &TableView::values, "The values compared.")
        .def_readonly("changed", &TableView::changed, "The values that differ (beyond the tolerance).")
        .def_readonly("largest", &TableView::largest, "The change of largest magnitude, second minus first.")
        .def_readonly("index", &TableView::index, "Where it is, counted from 0, row by row.")
        .def_readonly("column", &TableView::column, "Its column in a grid, counted from 1; None for a plain list.")
        .def_readonly("row", &TableView::row, "Its row in a grid, counted from 1; None for a plain list.")
        .def_readonly("width", &TableView::width, "The grid's columns; 0 for a plain list.")
        .def_readonly("height", &TableView::height, "The grid's rows; 0 for a plain list.")
        .def_readonly("resampled", &TableView::resampled,
                      "\"first\" or \"second\": whose grid was resampled to the other's size (a vc4 lens-shading "
                      "table against a pisp one); \"\" for none.")
        .def("__repr__", [](const TableView& view) {
            return "<tessaly.Table " + std::to_string(view.changed) + " of " + std::to_string(view.values) +
                   " values changed>";
        });

    packageClass<ChangeView>(module, "Change", "One change from the first text to the second, for libcamera.")
        .def_readonly("kind", &ChangeView::kind,
                      "\"added\", \"removed\", \"changed\", \"table\" (a list of numbers: see table) or "
                      "\"reordered\" (an order that libcamera reads).")
        .def_readonly("block", &ChangeView::block, "The algorithm, \"rpi.alsc\"; \"\" for the file itself.")
        .def_readonly("member", &ChangeView::member,
                      "Within the block, \"calibrations_Cr ct 5000\"; \"\" for the whole block.")
        .def_readonly("before", &ChangeView::before, "The first text's value as shown; \"\" when it has none.")
        .def_readonly("after", &ChangeView::after, "The second text's value as shown.")
        .def_readonly("effect", &ChangeView::effect, "For a reordering: what the new order does.")
        .def_readonly("line_before", &ChangeView::lineBefore, "Its line in the first text, from 1; 0: not there.")
        .def_readonly("line_after", &ChangeView::lineAfter, "Its line in the second text.")
        .def_readonly("table", &ChangeView::table, "For a table, its summary; else None.")
        .def_readonly("text", &ChangeView::text, "One line: \"rpi.agc speed: 0.2 -> 0.25\".")
        .def("__str__", [](const ChangeView& view) { return view.text; })
        .def("__repr__", [](const ChangeView& view) { return "<tessaly.Change " + view.text + ">"; });

    packageClass<DiffView>(module, "Diff", "What changes from one tuning text to another, for libcamera.")
        .def_readonly("same", &DiffView::same, "libcamera reads the two texts alike.")
        .def_readonly("count", &DiffView::count, "The number of changes, those not kept included.")
        .def_readonly("omitted", &DiffView::omitted, "The changes counted but not kept (beyond the first 1,000).")
        .def_readonly("changes", &DiffView::changes, "The kept changes: the file level, then block by block.")
        .def_readonly("notes", &DiffView::notes, "How the texts were compared, where it is not plain.")
        .def_readonly("text", &DiffView::text,
                      "The changes as tessaly diff prints them (at most 100, then a count), the notes, and a "
                      "summary: \"the same for libcamera\" or \"3 changes\".")
        .def("__str__", [](const DiffView& view) { return view.text; })
        .def("__repr__", [](const DiffView& view) {
            // The count includes the changes not kept, so it can exceed the length of `changes`.
            // One change reads "1 change", two read "2 changes".
            return "<tessaly.Diff " + (view.same ? std::string("the same for libcamera")
                                                 : std::to_string(view.count) + (view.count == 1 ? " change" : " changes")) + ">";
        });

    packageClass<BoardView>(module, "Board", "The Raspberry Pi that the device tree describes.")
        .def_readonly("model", &BoardView::model, "Its name, as the device tree gives it.")
        .def_readonly("target", &BoardView::target, "Its libcamera pipeline, as a tuning file names it: \"bcm2835\" "
                                                    "(vc4) or \"pisp\".")
        .def("__repr__", [](const BoardView& view) {
            return "<tessaly.Board " + view.model + ", pipeline " + view.target + ">";
        });

    // name and force come after kw_only(), so a call has to spell them out. An object that is
    // neither str nor bytes fails the caster of TuningText, and pybind11 raises TypeError before
    // the lambda runs.
    module.def(
        "convert",
        [](TuningText text, const Label& name, bool force) {
            return convertTo("vc4", std::move(text.bytes), name.bytes, force, false);
        },
        py::arg("text"), py::kw_only(), py::arg("name") = kDefaultTextName, py::arg("force") = false,
        "The tuning text in the vc4 layout: a legacy text becomes version 2 for \"bcm2835\"; a vc4 text comes "
        "back with its tree unchanged.\n\n"
        "The result is written as libcamera's own tuning files are: numbers and booleans where libcamera reads "
        "them (each value's digits as they were), other values strings, indented as those files are; libcamera "
        "reads it as it reads the library's text, in which every value is a string. A text that "
        "does not convert (also one that is not JSON or repeats a key) raises TuningError, naming the text as "
        "name; so does a result that libcamera would not load (its report is the error's report), unless "
        "force is true.");
    module.def(
        "convert_pisp",
        [](TuningText text, const Label& name, bool force, bool addHdrModes) {
            return convertTo("pisp", std::move(text.bytes), name.bytes, force, addHdrModes);
        },
        py::arg("text"), py::kw_only(), py::arg("name") = kDefaultTextName, py::arg("force") = false,
        py::arg("add_hdr_modes") = false,
        "The tuning text in the pisp layout: a vc4 text is converted (lens-shading tables resampled to 32 x 32, "
        "the AGC metering modes and the \"rpi.dpc\" and \"rpi.denoise\" blocks from TEMPLATE), a legacy one "
        "through vc4; a pisp text comes back with its tree unchanged. The result is typed as convert()'s.\n\n"
        "A text that does not convert raises TuningError, naming the text as name; so does a result that "
        "libcamera would not load, unless force is true.\n\n"
        "add_hdr_modes adds to \"rpi.hdr\" the modes of TEMPLATE's that it lacks, after its own, before the "
        "result is checked, as tessaly convert --add-hdr-modes does.");
    module.def("check", &reportOn, py::arg("text"), py::arg("target") = py::none(), py::kw_only(),
               py::arg("name") = kDefaultTextName,
               "Whether libcamera's Raspberry Pi pipeline loads the text, for target (\"bcm2835\", \"vc4\" or "
               "\"pisp\"); by default the board's, or off a Raspberry Pi the file's own.\n\n"
               "Returns a Report; its findings name the text as name.");
    // The default names become a Python tuple once, when the function is defined, and are read
    // into a pair of Labels at each call. A program's own names must therefore be a sequence of
    // exactly two.
    module.def("diff", &diffTexts, py::arg("first"), py::arg("second"), py::kw_only(), py::arg("tolerance") = 0.0,
               py::arg("names") = py::make_tuple("<first>", "<second>"),
               "What changes from the tuning text first to second, as libcamera reads them: block by block and "
               "member by member, numbers as numbers (1.0 and 1 are equal), a vc4 lens-shading table against a "
               "pisp one by resampling, as tessaly diff compares files.\n\n"
               "Two numbers within tolerance (a ratio of the larger one) are equal. Returns a Diff; a text that "
               "libcamera cannot read at all raises TuningError, naming it by names.");
    module.def("show", &pageOf, py::arg("text"), py::arg("target") = py::none(), py::kw_only(),
               py::arg("name") = kDefaultTextName,
               "The text as one self-contained HTML page, as 'tessaly show' writes it: its tables as pictures "
               "beside the findings of a check for target (\"bcm2835\", \"vc4\" or \"pisp\"; by default the "
               "file's own), the page's title name.\n\n"
               "A text that libcamera cannot read at all raises TuningError, naming its line.");
    module.def("board", &boardOfThisMachine,
               "The Raspberry Pi that /proc/device-tree describes (TESSALY_DEVICE_TREE names another "
               "\"compatible\" file), or None on another machine.");
    // With the sides declared as Python ints, a huge one still reaches gridSide() and its
    // ValueError. Declared as C++ ints, it would fail to match and raise a TypeError about the
    // arguments.
    module.def("resample_table", &resample, py::arg("values"), py::arg("width"), py::arg("height"),
               py::arg("new_width"), py::arg("new_height"),
               "A grid of width x height values (row by row) resampled to new_width x new_height by bilinear "
               "interpolation, as the pisp conversion resamples the lens-shading tables.\n\n"
               "Each side is from 1 to 64, the longest side of a lens-shading grid; another size raises "
               "ValueError.");
    // Built once, when the module is imported, so an exception here makes the import fail. All
    // users share this one object, and a program that alters it alters what others read;
    // convertTo() does not read it.
    module.attr("TEMPLATE") = typedTuning(json_template);
}

}  // namespace tessaly::python
