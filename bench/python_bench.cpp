// SPDX-License-Identifier: LGPL-2.1-or-later
// The Python module's pisp conversion against the library's: a Python
// program's call of tessaly.convert_pisp (made through the interpreter,
// embedded here, on a str that the program holds, giving a str) against
// Ovelin::OvelinUtils::convertPISP on the same text, and against the same
// steps in C++. Beyond the conversion the module runs the gate of the tool's
// convert: the text read once as libcamera reads it (libyaml) and as the
// library reads it (strict JSON, no repeated key), and its layout looked
// at; after it, the result typed as libcamera's own files are and checked
// for pisp, its tree read once for both. The second row leaves out those
// steps, which both sides run: what remains is the module's own cost, the
// text's way in and out of Python.
#include <pybind11/embed.h>

#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "src/check/conversion.hpp"
#include "harness.hpp"
#include "ovelin_tessaly.hpp"
#include "src/check/text_gate.hpp"
#include "src/check/typed_text.hpp"

namespace bench {

namespace py = pybind11;

namespace {

constexpr double kBindingTarget = 1.05;

}  // namespace

void registerPython(Harness& harness) {
    // The interpreter lives until the process ends: the timings run after
    // registration, and the bodies hold its objects until exit.
    if (Py_IsInitialized() == 0) {
        py::initialize_interpreter();
    }
    py::module_::import("sys").attr("path").attr("insert")(0, OVELIN_BENCH_PYTHON_PATH);
    const py::object convertPisp = py::module_::import("tessaly").attr("convert_pisp");

    std::size_t same = 0;
    const char* const files[] = {"imx477.json", "imx290.json", "ov9281_mono.json"};
    for (const char* file : files) {
        const std::string path = std::string("vc4-v2/") + file;
        auto input = std::make_shared<const std::string>(readFile(dataPath(path)));
        std::string converted = *input;
        if (Ovelin::OvelinUtils::convertPISP(converted) != 0) {
            harness.unavailable("python", path, "convertPISP left the text alone");
            continue;
        }
        auto text = std::make_shared<py::str>(*input);
        same += convertPisp(*text).cast<std::string>() == tessaly::typedText(converted) ? 1 : 0;

        const std::string name = "python/convert_pisp/" + path;
        const std::string floorName = "python/convertPISP/" + path;
        harness.time(name, [convertPisp, text] {
            const py::object result = convertPisp(*text);
            benchmark::DoNotOptimize(result.ptr());
        });
        harness.time(floorName, [input] {
            std::string library = *input;
            benchmark::DoNotOptimize(Ovelin::OvelinUtils::convertPISP(library));
            benchmark::DoNotOptimize(library.data());
        });
        harness.compare("python", path + ": tessaly.convert_pisp vs convertPISP", name, floorName, kBindingTarget);
        // What convert_pisp does in C++, as the tool's convert does it.
        const std::string stepsName = "python/gate+convertTuning+typedDocument+checkConverted/" + path;
        harness.time(stepsName, [input] {
            const tessaly::Document document(*input);
            benchmark::DoNotOptimize(tessaly::textRefusal(document, "<text>"));
            const tessaly::Conversion conversion =
                tessaly::convertTuning(document, "<text>", "pisp", [](std::string&) { return 1; });
            const tessaly::Document result = tessaly::typedDocument(conversion.text);
            benchmark::DoNotOptimize(tessaly::checkConverted(document, result, "pisp").errors);
            benchmark::DoNotOptimize(std::string(result.text()).data());
        });
        harness.compare("python", path + ": tessaly.convert_pisp vs the same steps in C++", name, stepsName,
                        kBindingTarget);
    }
    const std::string all = std::to_string(std::size(files));
    harness.check("python", "tessaly.convert_pisp gives the typed text of the library's", std::to_string(same) + " of " + all,
                  all + " of " + all);
}

}  // namespace bench
