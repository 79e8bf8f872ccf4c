// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/conversion_fault.hpp"

#include <boost/any.hpp>
#include <boost/property_tree/ptree.hpp>

#include <vector>

#include "src/check/document.hpp"
#include "src/check/targets.hpp"
#include "src/check/tuning_check.hpp"
#include "src/check/value_readers.hpp"
#include "src/tuning/conversion_place.hpp"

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

// What the conversion stopped at: the kind from its exception, the place
// from the path that it carries.
struct Stop {
    enum class Kind { Unknown, MissingMember, NotNumber, ShortGrid };
    Kind kind = Kind::Unknown;
    std::string missing;  // MissingMember: the member's key
};

Stop stopOf(const pt::ptree_error& error) {
    Stop stop;
    if (const auto* badPath = dynamic_cast<const pt::ptree_bad_path*>(&error)) {
        try {
            stop.missing = badPath->path<pt::ptree::path_type>().dump();
            stop.kind = Stop::Kind::MissingMember;
        } catch (const boost::bad_any_cast&) {
            // a path of another type: not one that the conversion looks up
        }
    } else if (const auto* badData = dynamic_cast<const pt::ptree_bad_data*>(&error)) {
        // The data that failed to read as a number, or the count of a grid
        // that holds too few.
        try {
            static_cast<void>(badData->data<std::string>());
            stop.kind = Stop::Kind::NotNumber;
        } catch (const boost::bad_any_cast&) {
            stop.kind = Stop::Kind::ShortGrid;
        }
    }
    return stop;
}

// The value of `document` that the conversion's `place` names. The legacy
// layout is converted first into one entry of "algorithms" per top-level
// member, in order, so a place there starts at that member.
std::optional<Place> placeIn(const Node& root, const Ovelin::tuning::Place& place) {
    Place at{&root, Path()};
    std::size_t first = 0;
    if (!root.has("version") && place.size() >= 2 && !place[0].isElement && place[0].key == "algorithms" &&
        place[1].isElement) {
        if (place[1].index >= root.children.size()) {
            return std::nullopt;
        }
        const Node& member = root.children[place[1].index];
        at = {&member, Path().member(member.key)};
        first = 3;  // the entry's one member is the top-level member itself
    }
    for (std::size_t i = first; i < place.size(); ++i) {
        const Ovelin::tuning::PlaceStep& step = place[i];
        const std::vector<Node>& entries = entriesOf(*at.value);
        if (step.isElement) {
            if (step.index >= entries.size()) {
                return std::nullopt;
            }
            at = {&entries[step.index], entryPath(at.path, *at.value, step.index)};
        } else {
            const Node& member = (*at.value)[step.key];
            if (!member.exists()) {
                return std::nullopt;
            }
            at = {&member, at.path.member(step.key)};
        }
    }
    return at;
}

}  // namespace

std::optional<Finding> conversionFault(const Document& document, const boost::property_tree::ptree_error& error) {
    const Stop stop = stopOf(error);
    const Ovelin::tuning::Place* place = Ovelin::tuning::placeOf(error);
    const Node& root = document.tree().root();
    if (stop.kind == Stop::Kind::Unknown || place == nullptr || !root.exists()) {
        return std::nullopt;
    }
    const std::optional<Place> at = placeIn(root, *place);
    if (!at) {
        return std::nullopt;
    }
    switch (stop.kind) {
    case Stop::Kind::MissingMember:
        if (at->path.empty()) {
            return errorAt(root, Path(), "no \"" + stop.missing + "\"",
                           "the pisp conversion converts the blocks listed there: add \"algorithms\": [ { "
                           "\"rpi.black_level\": { ... } }, ... ] with one object per block");
        }
        return errorAt(*at->value, at->path, "a calibration without \"" + stop.missing + "\"",
                       "the pisp conversion needs the \"ct\" and the \"table\" of every calibration: add it, or "
                       "remove the calibration");
    case Stop::Kind::NotNumber:
        return errorAt(*at->value, at->path,
                       shownValue(*at->value) + " is no number that the pisp conversion can read",
                       "it resamples the whole grid, which needs a plain number in every place: correct the value");
    case Stop::Kind::ShortGrid:
        return sizeFault(*at, entriesOf(*at->value).size());
    case Stop::Kind::Unknown:
        break;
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
