// SPDX-License-Identifier: LGPL-2.1-or-later
/// @file
/// The checking library: whether libcamera's Raspberry Pi pipeline loads a
/// tuning file, and what it would silently do otherwise than the file means.
/// It reads a text as libcamera reads it (libyaml), applies the file-level
/// rules and every algorithm's rules for a target, and gives a report as
/// data. It never prints and never exits; the tool, a binding or a GUI show
/// the report as they need.
#ifndef TESSALY_CHECK_TUNING_CHECK_HPP
#define TESSALY_CHECK_TUNING_CHECK_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/check/conversion_fault.hpp"
#include "src/check/findings.hpp"
#include "src/check/json_scan.hpp"
#include "src/check/path.hpp"
#include "src/check/targets.hpp"

/// The checking library's names.
namespace tessaly {

class YamlTree;

/// A text read once, for every check of it: libcamera's tree and the strict
/// JSON scan. Cheap to pass around; immutable.
class Document {
public:
    /// Reads `text` once, both ways. Throws std::bad_alloc when memory runs out.
    explicit Document(std::string text);
    /// `text` with the tree and the scan that reading it would give, made
    /// together with the text (as the typed text is).
    Document(std::string text, std::unique_ptr<YamlTree> tree, JsonScan json);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    /// The text as it was given.
    const std::string& text() const { return text_; }
    /// The text as libcamera's YAML reader reads it.
    const YamlTree& tree() const { return *tree_; }
    /// The text as strict JSON: its first fault and its trailing commas.
    const JsonScan& json() const { return json_; }

private:
    std::string text_;
    std::unique_ptr<YamlTree> tree_;
    JsonScan json_;
};

/// Checks `document` for `target` ("bcm2835" or "pisp"), or for the
/// file's own target when `target` is empty.
Report check(const Document& document, const std::string& target = "");

/// The same for a text that is checked once.
Report checkText(std::string text, const std::string& target = "");

/// The keys that `document` repeats within one object, as errors: libcamera
/// refuses such a file.
std::vector<Finding> repeatedKeyFindings(const Document& document);

/// The default (first) metering, exposure and constraint modes of "rpi.agc"
/// that differ between two documents, as warnings on `after`.
std::vector<Finding> defaultModeChanges(const Document& before, const Document& after);

/// The layout of a tuning file, as the conversions need to know it.
struct TuningLayout {
    bool isObject = false;    ///< the top level is an object ({} included)
    bool hasVersion = false;  ///< it has a "version"
    bool versionIsNumber = true;  ///< its "version", if any, reads as a number
    bool versioned = false;   ///< libcamera reads the version-2 layout: a "version" of 2 or above
    bool algorithmsIsList = true;  ///< its "algorithms", if any, is a list (or [])
    bool hasTarget = false;   ///< it has a "target"
    std::string target;       ///< its text ("" for a list or an object)
};

/// The layout of `document`'s top level, as libcamera's tree reads it.
TuningLayout layoutOf(const Document& document);

/// "legacy", "vc4", "pisp", "vc4 without a target" or
/// "version 2 for the unknown target "X"".
std::string describeLayout(const TuningLayout& layout);

}  // namespace tessaly

#endif  // TESSALY_CHECK_TUNING_CHECK_HPP
