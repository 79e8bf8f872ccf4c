// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/conversion_fault.hpp"

#include <boost/any.hpp>
#include <boost/property_tree/ptree.hpp>

#include <vector>

#include "src/check/document.hpp"
#include "src/check/targets.hpp"
#include "src/check/tuning_check.hpp"
#include "src/check/value_readers.hpp"

namespace tessaly {

namespace {

namespace pt = boost::property_tree;

// A value of the text, where it is.
struct Place {
    const Node* value;
    Path path;
};

const char* const kCalibrationKeys[] = {"calibrations_Cr", "calibrations_Cb"};

// The children of a value in the order that the library's tree keeps them:
// the elements of a list, the values of an object's members.
std::vector<Place> childrenOf(const Place& parent) {
    std::vector<Place> children;
    const std::vector<Node>& entries = entriesOf(*parent.value);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        children.push_back({&entries[i], entryPath(parent.path, *parent.value, i)});
    }
    return children;
}

// The "rpi.alsc" blocks, in the order that the conversion meets them: in the
// entries of "algorithms" for version 2, at the top level for the legacy
// layout, which the library first turns into one entry per member.
std::vector<Place> alscBlocks(const Node& root) {
    std::vector<Place> blocks;
    const auto addFrom = [&](const Place& holder) {
        if (!holder.value->isObject()) {
            return;
        }
        for (const Node& member : holder.value->children) {
            if (member.key == "rpi.alsc") {
                blocks.push_back({&member, holder.path.member(member.key)});
            }
        }
    };
    if (!root.has("version")) {
        addFrom({&root, Path()});
    } else if (root.has("algorithms")) {
        for (const Place& entry : childrenOf({&root["algorithms"], Path().member("algorithms")})) {
            addFrom(entry);
        }
    }
    return blocks;
}

Finding errorAt(const Node& node, Path path, std::string what, std::string remedy) {
    Finding finding;
    finding.severity = Severity::Error;
    // The root is the whole text: no line.
    finding.line = path.empty() ? 0 : node.memberLine();
    finding.column = path.empty() ? 0 : node.memberColumn();
    finding.path = std::move(path);
    finding.what = std::move(what);
    finding.remedy = std::move(remedy);
    return finding;
}

Finding sizeFault(const Place& grid, std::size_t count) {
    const std::size_t size = Ovelin::tuning::kVc4Grid.alscValues();
    return errorAt(*grid.value, grid.path,
                   std::to_string(count) + " values, where " + kTargetVc4 + " needs " + std::to_string(size),
                   "the pisp conversion resamples the " + std::to_string(Ovelin::tuning::kVc4Grid.alscWidth) + " x " +
                       std::to_string(Ovelin::tuning::kVc4Grid.alscHeight) + " grid of a vc4 file; give " +
                       std::to_string(size) + " values");
}

// Every lens-shading grid of a block: the luminance table and the table of
// each calibration.
std::vector<Place> gridsOf(const Place& block) {
    std::vector<Place> grids;
    for (const Place& member : childrenOf(block)) {
        const std::string_view key = member.value->key;
        if (key == "luminance_lut") {
            grids.push_back(member);
        } else if (key == kCalibrationKeys[0] || key == kCalibrationKeys[1]) {
            for (const Place& calibration : childrenOf(member)) {
                const Node& table = (*calibration.value)["table"];
                if (table.exists()) {
                    grids.push_back({&table, calibration.path.member("table")});
                }
            }
        }
    }
    return grids;
}

// What the conversion stopped at, as its exception tells it.
struct Stop {
    enum class Kind { MissingMember, NotNumber, ShortGrid };
    Kind kind;
    std::string text;  // the member that is missing, or the data that is no number
};

std::optional<Stop> stopOf(const pt::ptree_error& error) {
    if (const auto* badPath = dynamic_cast<const pt::ptree_bad_path*>(&error)) {
        try {
            return Stop{Stop::Kind::MissingMember, badPath->path<pt::ptree::path_type>().dump()};
        } catch (const boost::bad_any_cast&) {
            return std::nullopt;  // a path of another type: not one that the conversion looks up
        }
    }
    if (const auto* badData = dynamic_cast<const pt::ptree_bad_data*>(&error)) {
        // The data that failed to read as a number, or the count of a grid
        // that holds too few.
        try {
            return Stop{Stop::Kind::NotNumber, badData->data<std::string>()};
        } catch (const boost::bad_any_cast&) {
            return Stop{Stop::Kind::ShortGrid, ""};
        }
    }
    return std::nullopt;
}

// The conversion reads the blocks in order and stops at the first fault, so
// every place before the one that it stopped at passed: the first place
// that fails as the exception says is the one.
class FaultFinder {
public:
    explicit FaultFinder(const Stop& stop) : stop_(stop) {}

    std::optional<Finding> inBlock(const Place& block) const {
        for (const Place& member : childrenOf(block)) {
            const std::string_view key = member.value->key;
            std::optional<Finding> found;
            if (key == kCalibrationKeys[0] || key == kCalibrationKeys[1]) {
                found = inCalibrations(member);
            } else if (key == "luminance_lut") {
                found = inGrid(member);
            }
            if (found) {
                return found;
            }
        }
        return std::nullopt;
    }

private:
    std::optional<Finding> inCalibrations(const Place& calibrations) const {
        for (const Place& calibration : childrenOf(calibrations)) {
            for (const char* key : {"ct", "table"}) {
                if (stop_.kind == Stop::Kind::MissingMember && stop_.text == key && !calibration.value->has(key)) {
                    return errorAt(*calibration.value, calibration.path,
                                   "a calibration without \"" + stop_.text + "\"",
                                   "the pisp conversion needs the \"ct\" and the \"table\" of every calibration: "
                                   "add it, or remove the calibration");
                }
            }
            const Node& table = (*calibration.value)["table"];
            if (table.exists()) {
                if (std::optional<Finding> found = inGrid({&table, calibration.path.member("table")})) {
                    return found;
                }
            }
        }
        return std::nullopt;
    }

    std::optional<Finding> inGrid(const Place& grid) const {
        const std::vector<Place> values = childrenOf(grid);
        if (stop_.kind == Stop::Kind::ShortGrid && values.size() < Ovelin::tuning::kVc4Grid.alscValues()) {
            return sizeFault(grid, values.size());
        }
        if (stop_.kind != Stop::Kind::NotNumber) {
            return std::nullopt;
        }
        for (const Place& value : values) {
            // The library's tree keeps no data for a list or object.
            const std::string data = value.value->isScalar() ? std::string(value.value->text) : std::string();
            if (data == stop_.text) {
                return errorAt(*value.value, value.path, shownValue(*value.value) + " is no number that the pisp conversion can read",
                               "it resamples the whole grid, which needs a plain number in every place: correct the value");
            }
        }
        return std::nullopt;
    }

    const Stop& stop_;
};

}  // namespace

std::optional<Finding> conversionFault(const Document& document, const boost::property_tree::ptree_error& error) {
    const std::optional<Stop> stop = stopOf(error);
    const Node& root = document.tree().root();
    if (!stop || !root.exists()) {
        return std::nullopt;
    }
    if (stop->kind == Stop::Kind::MissingMember && stop->text == "algorithms") {
        return errorAt(root, Path(), "no \"algorithms\"",
                       "the pisp conversion converts the blocks listed there: add \"algorithms\": [ { "
                       "\"rpi.black_level\": { ... } }, ... ] with one object per block");
    }
    const FaultFinder finder(*stop);
    for (const Place& block : alscBlocks(root)) {
        if (std::optional<Finding> found = finder.inBlock(block)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<Finding> alscSizeFault(const Document& document) {
    for (const Place& block : alscBlocks(document.tree().root())) {
        for (const Place& grid : gridsOf(block)) {
            const std::size_t count = entriesOf(*grid.value).size();
            if (count > Ovelin::tuning::kVc4Grid.alscValues()) {
                return sizeFault(grid, count);
            }
        }
    }
    return std::nullopt;
}

}  // namespace tessaly
