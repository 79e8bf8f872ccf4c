// SPDX-License-Identifier: LGPL-2.1-or-later
// The diff library against the reading that it needs first (both texts
// read into Documents, as check reads them): libcamera's largest real pair,
// the pisp imx477 and imx477_scientific; two texts of 11 MB whose objects
// have as many members as libcamera reads; and a vc4 file against its pisp
// conversion, whose lens-shading tables are resampled to be compared. Each
// timing shows the bytes of both inputs per second.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "harness.hpp"
#include "ovelin_tessaly.hpp"
#include "src/diff/tuning_diff.hpp"

namespace bench {

namespace {

using Pair = std::pair<std::string, std::string>;

tessaly::Diff diffOf(const Pair& texts) {
    return tessaly::diff(tessaly::Document(texts.first), tessaly::Document(texts.second));
}

void registerPair(Harness& harness, const std::string& label, std::shared_ptr<const Pair> texts) {
    const std::string name = "diff/diff/" + label;
    const std::string floorName = "diff/read/" + label;
    const std::size_t size = texts->first.size() + texts->second.size();
    harness.time(
        name,
        [texts] {
            const tessaly::Document before(texts->first);
            const tessaly::Document after(texts->second);
            const tessaly::Diff diff = tessaly::diff(before, after);
            benchmark::DoNotOptimize(diff.count);
        },
        size);
    harness.time(
        floorName,
        [texts] {
            const tessaly::Document before(texts->first);
            const tessaly::Document after(texts->second);
            benchmark::DoNotOptimize(&before.tree());
            benchmark::DoNotOptimize(&after.tree());
        },
        size);
    harness.compare("diff", label + ": read and compared vs read", name, floorName);
}

// A version-2 text of `objects` objects of 1,999 members each (libcamera's
// limit) in one block, every hundredth member raised by `shift`: the size
// at which a lookup by key that is not constant would show.
std::string wideObjects(int objects, int shift) {
    std::string text = "{\"version\": 2, \"algorithms\": [{\"rpi.sharpen\": {";
    for (int i = 0; i < objects; ++i) {
        text += (i == 0 ? "\"o" : ", \"o") + std::to_string(i) + "\": {";
        for (int j = 0; j < 1999; ++j) {
            text += (j == 0 ? "\"k" : ", \"k") + std::to_string(j) + "\": " + std::to_string(j % 100 == 0 ? j + shift : j);
        }
        text += "}";
    }
    return text + "}}]}";
}

}  // namespace

void registerDiff(Harness& harness) {
    const std::string label = "pisp/imx477.json vs imx477_scientific.json";
    auto scientific = std::make_shared<const Pair>(readFile(dataPath("pisp/imx477.json")),
                                                   readFile(dataPath("pisp/imx477_scientific.json")));
    registerPair(harness, label, scientific);
    harness.check("diff", label + ": changes", std::to_string(diffOf(*scientific).count), "56");
    const std::string wide = "400 objects of 1,999 members";
    auto large = std::make_shared<const Pair>(wideObjects(400, 0), wideObjects(400, 1));
    registerPair(harness, wide, large);
    harness.check("diff", wide + ": changes", std::to_string(diffOf(*large).count), "8000");

    const std::string path = "vc4-v2/imx477.json";
    std::string converted = readFile(dataPath(path));
    if (Ovelin::OvelinUtils::convertPISP(converted) != 0) {
        harness.unavailable("diff", path, "convertPISP left the text alone");
        return;
    }
    auto pair = std::make_shared<const Pair>(readFile(dataPath(path)), std::move(converted));
    registerPair(harness, path + " vs its pisp conversion", pair);
    // The resampled lens-shading tables are those of the conversion.
    const tessaly::Diff diff = diffOf(*pair);
    const auto alsc = std::count_if(diff.changes.begin(), diff.changes.end(),
                                    [](const tessaly::Change& change) { return change.block == "rpi.alsc"; });
    harness.check("diff", path + " vs its pisp conversion: rpi.alsc changes", std::to_string(alsc), "0");
}

}  // namespace bench
