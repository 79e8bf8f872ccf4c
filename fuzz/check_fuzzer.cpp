// SPDX-License-Identifier: LGPL-2.1-or-later
// Fuzzes the checking library: reads arbitrary text as libcamera reads it and
// checks it for the file's own target, bcm2835 and pisp. Properties:
//  - a text that is strict JSON gets the same verdict (loads or not, and the
//    number of errors) once a blank follows each of its commas;
//  - the reports as `check --json` prints them are valid UTF-8 and strict
//    JSON;
//  - a text that libcamera reads, with no repeated key, has a typed text that
//    is strict JSON, reads as the same tree with the same verdicts, and is
//    its own typed text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/check_output.hpp"
#include "fuzz_check.hpp"
#include "src/check/document.hpp"
#include "src/check/json_scan.hpp"
#include "src/tuning/nesting_guard.hpp"
#include "src/check/tuning_check.hpp"
#include "src/check/typed_text.hpp"

namespace {

using namespace tessaly;

const char* const kTargets[] = {"", "bcm2835", "pisp"};

// `text`, strict JSON, with a blank after every comma outside strings. The
// bytes that the library's reader skips as a byte-order mark stay as they are.
std::string spacedCommas(const std::string& text) {
    const std::size_t start = Ovelin::tuning::jsonTextStart(text.substr(0, 3));
    std::string out = text.substr(0, start);
    out.reserve(text.size() + text.size() / 8);
    bool inString = false;
    bool escaped = false;
    for (const char c : std::string_view(text).substr(start)) {
        out += c;
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == ',') {
            out += ' ';
        }
    }
    return out;
}

// The same tree: kinds, keys and scalars' texts.
bool sameTree(const Node& a, const Node& b) {
    if (a.kind != b.kind || a.key != b.key || a.text != b.text || a.children.size() != b.children.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        if (!sameTree(a.children[i], b.children[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Document document(text);
    // The file's name as the user gave it may hold any bytes: the text's
    // first line stands for it.
    const std::string name = text.substr(0, std::min<std::size_t>(text.find('\n'), 64));

    std::vector<FileReport> reports;
    for (const char* target : kTargets) {
        reports.push_back({name, check(document, target)});
    }

    if (document.json().strict()) {
        const Document spaced(spacedCommas(text));
        FUZZ_CHECK(spaced.json().strict());
        for (std::size_t t = 0; t < reports.size(); ++t) {
            const Report again = check(spaced, kTargets[t]);
            FUZZ_CHECK(again.loads() == reports[t].report.loads());
            FUZZ_CHECK(again.errors == reports[t].report.errors);
        }
    }

    if (!document.tree().fault() && document.tree().repeatedKeys().empty()) {
        const std::string typed = typedText(document);
        const Document again(typed);
        FUZZ_CHECK(again.json().strict());
        FUZZ_CHECK(!again.tree().fault());
        FUZZ_CHECK(sameTree(again.tree().root(), document.tree().root()));
        for (std::size_t t = 0; t < reports.size(); ++t) {
            const Report typedReport = check(again, kTargets[t]);
            FUZZ_CHECK(typedReport.loads() == reports[t].report.loads());
            FUZZ_CHECK(typedReport.errors == reports[t].report.errors);
        }
        FUZZ_CHECK(typedText(again) == typed);
    }

    const std::string json = reportsAsJson(reports);
    FUZZ_CHECK(validUtf8(json));
    const JsonScan scan = scanJson(json);
    FUZZ_CHECK(!scan.fault);
    FUZZ_CHECK(scan.trailingCommas.empty());
    return 0;
}
