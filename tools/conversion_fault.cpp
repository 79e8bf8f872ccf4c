// SPDX-License-Identifier: LGPL-2.1-or-later
#include "conversion_fault.hpp"

#include <boost/any.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <iterator>
#include <vector>

#include "libcamera_reader.hpp"
#include "libcamera_rules.hpp"

namespace tessaly {

namespace {

namespace pt = boost::property_tree;

// A value of the text, where it is.
struct Place {
    const JsonValue* value;
    unsigned long line;
    std::string path;
};

// The children of a value in the order that the library's tree keeps them:
// the elements of an array, the values of an object's members.
std::vector<Place> childrenOf(const Place& parent) {
    std::vector<Place> children;
    for (std::size_t i = 0; i < parent.value->elements.size(); ++i) {
        const JsonValue& element = parent.value->elements[i];
        children.push_back({&element, element.line, elementPath(parent.path, i)});
    }
    for (const JsonMember& member : parent.value->members) {
        children.push_back({&member.value, member.line, memberPath(parent.path, member.key)});
    }
    return children;
}

// The "rpi.alsc" blocks, in the order that the conversion meets them: in the
// entries of "algorithms" for version 2, at the top level for the legacy
// layout, which the library first turns into one entry per member.
std::vector<Place> alscBlocks(const JsonValue& root) {
    std::vector<Place> blocks;
    const auto addFrom = [&](const Place& holder) {
        for (const JsonMember& member : holder.value->members) {
            if (member.key == "rpi.alsc") {
                blocks.push_back({&member.value, member.line, memberPath(holder.path, member.key)});
            }
        }
    };
    const JsonMember* algorithms = root.find("algorithms");
    if (root.find("version") == nullptr) {
        addFrom({&root, root.line, ""});
    } else if (algorithms != nullptr) {
        for (const Place& entry : childrenOf({&algorithms->value, algorithms->line, memberPath("", algorithms->key)})) {
            addFrom(entry);
        }
    }
    return blocks;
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
        for (const JsonMember& member : block.value->members) {
            const Place place{&member.value, member.line, memberPath(block.path, member.key)};
            std::optional<Finding> found;
            if (std::find(std::begin(kAlscCalibrationKeys), std::end(kAlscCalibrationKeys), member.key) !=
                std::end(kAlscCalibrationKeys)) {
                found = inCalibrations(place);
            } else if (member.key == "luminance_lut") {
                found = inGrid(place, RuleId::LuminanceLut, vc4().luminanceLut);
            }
            if (found) {
                return found;
            }
        }
        return std::nullopt;
    }

private:
    static const TargetSizes& vc4() { return *targetSizes(kTargetVc4); }

    std::optional<Finding> inCalibrations(const Place& calibrations) const {
        for (const Place& calibration : childrenOf(calibrations)) {
            for (const char* key : {"ct", "table"}) {
                if (stop_.kind == Stop::Kind::MissingMember && stop_.text == key &&
                    calibration.value->find(key) == nullptr) {
                    return Finding{Severity::Error, calibration.line, calibration.path,
                                   "a calibration without \"" + stop_.text +
                                       "\"; the pisp conversion needs the \"ct\" and the \"table\" of every "
                                       "calibration: add it, or remove the calibration"};
                }
            }
            if (const JsonMember* table = calibration.value->find("table")) {
                const Place place{&table->value, table->line, memberPath(calibration.path, table->key)};
                if (std::optional<Finding> found = inGrid(place, RuleId::CalibrationTable, vc4().calibrationTable)) {
                    return found;
                }
            }
        }
        return std::nullopt;
    }

    std::optional<Finding> inGrid(const Place& grid, RuleId sizeRule, std::size_t size) const {
        const std::vector<Place> values = childrenOf(grid);
        if (stop_.kind == Stop::Kind::ShortGrid && values.size() < size) {
            return makeFinding(sizeRule, grid.line, grid.path,
                               {std::to_string(values.size()), kTargetVc4, std::to_string(size),
                                std::to_string(size)});
        }
        if (stop_.kind != Stop::Kind::NotNumber) {
            return std::nullopt;
        }
        for (const Place& value : values) {
            // The library's tree keeps no data for an array or object.
            const std::string data = value.value->isScalar() ? value.value->text : std::string();
            if (data == stop_.text) {
                return Finding{Severity::Error, value.line, value.path,
                               shownValue(*value.value) +
                                   " is no number that the pisp conversion can read; it resamples the whole "
                                   "grid, which needs a plain number in every place: correct the value"};
            }
        }
        return std::nullopt;
    }

    const Stop& stop_;
};

}  // namespace

std::optional<Finding> conversionFault(const std::string& text, const boost::property_tree::ptree_error& error) {
    const std::optional<Stop> stop = stopOf(error);
    const LibcameraJson json = readLibcameraJson(text);
    if (!stop || !json.root) {
        return std::nullopt;
    }
    if (stop->kind == Stop::Kind::MissingMember && stop->text == "algorithms") {
        return Finding{Severity::Error, 0, "",
                       "no \"algorithms\"; the pisp conversion converts the blocks listed there: add "
                       "\"algorithms\": [ { \"rpi.black_level\": { ... } }, ... ] with one object per block"};
    }
    const FaultFinder finder(*stop);
    for (const Place& block : alscBlocks(*json.root)) {
        if (std::optional<Finding> found = finder.inBlock(block)) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace tessaly
