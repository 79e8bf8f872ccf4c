// SPDX-License-Identifier: LGPL-2.1-or-later
// The checking library against libyaml's bare parse of the same text (the
// events read one after the other, nothing built of them): a vc4 file and
// its pisp conversion, read and checked for their targets. And the whole
// work of `convert` to pisp (the input read, converted, typed, the output
// read and checked, the default modes compared) against the library's
// conversion alone. And the typed text of a file against its check. Each
// timing shows the bytes of its input per second.
#include <yaml.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "harness.hpp"
#include "ovelin_tessaly.hpp"
#include "src/check/document.hpp"
#include "src/check/tuning_check.hpp"
#include "src/check/typed_text.hpp"

namespace bench {

namespace {

// Parses `text` with libyaml to its stream's end; false on a syntax error.
bool yamlParse(const std::string& text) {
    yaml_parser_t parser;
    if (yaml_parser_initialize(&parser) == 0) {
        throw std::bad_alloc();
    }
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    bool read = true;
    for (bool end = false; !end;) {
        yaml_event_t event;
        if (yaml_parser_parse(&parser, &event) == 0) {
            read = false;
            break;
        }
        end = event.type == YAML_STREAM_END_EVENT;
        yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    return read;
}

std::string describe(const tessaly::Report& report) {
    return std::to_string(report.errors) + (report.errors == 1 ? " error" : " errors");
}

void registerText(Harness& harness, const std::string& label, std::shared_ptr<const std::string> text,
                  const std::string& target) {
    if (!yamlParse(*text)) {
        harness.unavailable("check", label, "libyaml cannot read it");
        return;
    }
    const std::string name = "check/check/" + label;
    const std::string floorName = "check/libyaml/" + label;
    harness.time(
        name,
        [text, target] {
            const tessaly::Document document(*text);
            const tessaly::Report report = tessaly::check(document, target);
            benchmark::DoNotOptimize(report.errors);
        },
        text->size());
    harness.time(
        floorName, [text] { benchmark::DoNotOptimize(yamlParse(*text)); }, text->size());
    harness.compare("check", label + " (" + target + ") vs libyaml's parse", name, floorName);
    harness.check("check", label + " on " + target, describe(tessaly::checkText(*text, target)), "0 errors");
}

}  // namespace

void registerCheck(Harness& harness) {
    const std::string path = "vc4-v2/imx477.json";
    auto vc4 = std::make_shared<const std::string>(readFile(dataPath(path)));
    std::string converted = *vc4;
    if (Ovelin::OvelinUtils::convertPISP(converted) != 0) {
        harness.unavailable("check", path, "convertPISP left the text alone");
        return;
    }
    auto pisp = std::make_shared<const std::string>(std::move(converted));
    registerText(harness, path, vc4, "bcm2835");
    registerText(harness, "pisp of " + path, pisp, "pisp");

    const std::string convertName = "check/convert/" + path;
    const std::string pispName = "check/convertPISP/" + path;
    harness.time(
        convertName,
        [vc4] {
            const tessaly::Document input(*vc4);
            std::string text = *vc4;
            if (Ovelin::OvelinUtils::convertPISP(text) != 0) {
                throw std::runtime_error("convertPISP left the text alone");
            }
            const tessaly::Document output = tessaly::typedDocument(text);
            const tessaly::Report report = tessaly::check(output, "pisp");
            benchmark::DoNotOptimize(report.errors);
            const auto changes = tessaly::defaultModeChanges(input, output);
            benchmark::DoNotOptimize(changes.data());
        },
        vc4->size());
    harness.time(
        pispName,
        [vc4] {
            std::string text = *vc4;
            benchmark::DoNotOptimize(Ovelin::OvelinUtils::convertPISP(text));
            benchmark::DoNotOptimize(text.data());
        },
        vc4->size());
    harness.compare("check", path + ": convert to pisp, typed, checked, vs convertPISP alone", convertName, pispName);

    // Typing reads the text once more and writes it: about what a check costs.
    const std::string typedName = "check/typedText/pisp of " + path;
    harness.time(
        typedName,
        [pisp] {
            const tessaly::Document document(*pisp);
            benchmark::DoNotOptimize(tessaly::typedText(document).data());
        },
        pisp->size());
    harness.compare("check", "pisp of " + path + ": typed text vs check", typedName, "check/check/pisp of " + path);

    // The typed text with its tree, the converted text read once, against
    // the typed text read again for its tree.
    const std::string typedDocumentName = "check/typedDocument/pisp of " + path;
    const std::string readAgainName = "check/typedText+Document/pisp of " + path;
    harness.time(
        typedDocumentName,
        [pisp] {
            const tessaly::Document document = tessaly::typedDocument(*pisp);
            benchmark::DoNotOptimize(document.tree().root().children.size());
        },
        pisp->size());
    harness.time(
        readAgainName,
        [pisp] {
            const tessaly::Document document(tessaly::typedText(*pisp));
            benchmark::DoNotOptimize(document.tree().root().children.size());
        },
        pisp->size());
    harness.compare("check", "pisp of " + path + ": typed text and its tree vs typed text read again",
                    typedDocumentName, readAgainName);
}

}  // namespace bench
