// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversions against the bare cost of their work: reading the input
// into a tree and writing the output tree as compact JSON (and, for the PiSP
// conversion, reading the template that each call parses again). The PiSP
// conversion also builds 1,024 children for each lens-shading table that it
// resamples; a second floor adds building them from ready-made texts.
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <exception>
#include <sstream>

#include "harness.hpp"
#include "ovelin_tessaly.hpp"

namespace bench {

namespace {

using boost::property_tree::ptree;

// Times each conversion against a floor that does only the JSON work, and adds the rows that set
// one against the other. registerFile converts a file once, untimed, and parses the result into a
// tree; the floor prints that ready tree, so it holds no conversion work. For PiSP files the
// resampled tables are taken from the same tree to make the second floor. The timing bodies run
// after registration has returned and therefore share the input, the tree and the tables by shared
// pointer. One tally goes through all files and ends in a single check row.
constexpr double kConversionTarget = 1.3;
constexpr int kNoBus = -1;  // the conversions need no module

// Malformed JSON makes read_json throw; registerFile turns that into an unavailable row.
ptree readTree(const std::string& text) {
    std::istringstream in(text);
    ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

std::string writeTree(const ptree& tree) {
    std::ostringstream out;
    boost::property_tree::write_json(out, tree, false);
    return out.str();
}

// Gives the member function the plain signature that Conversion::run needs. The static object is
// built in registerFile's untimed first call, so no timing includes it.
int runConvert(std::string& text) {
    static Ovelin::OvelinUtils utils(kNoBus);
    return utils.convert(text);
}

int runConvertPisp(std::string& text) { return Ovelin::OvelinUtils::convertPISP(text); }

void addTable(const ptree& table, std::vector<std::vector<std::string>>& tables) {
    tables.emplace_back();
    for (const auto& value : table) {
        tables.back().push_back(value.second.data());
    }
}

// The value texts of every resampled table in a converted PiSP tree.
std::vector<std::vector<std::string>> resampledTables(const ptree& output) {
    // A property tree keeps array elements as children with empty keys, so the algorithms are
    // walked in turn and each is searched for its own key.
    std::vector<std::vector<std::string>> tables;
    for (const auto& entry : output.get_child("algorithms")) {
        const auto alsc = entry.second.find("rpi.alsc");
        if (alsc == entry.second.not_found()) {
            continue;
        }
        for (const auto& member : alsc->second) {
            // These two hold a list of calibrations with a table in each, while luminance_lut is
            // itself one flat table.
            if (member.first == "calibrations_Cr" || member.first == "calibrations_Cb") {
                for (const auto& calibration : member.second) {
                    addTable(calibration.second.get_child("table"), tables);
                }
            } else if (member.first == "luminance_lut") {
                addTable(member.second, tables);
            }
        }
    }
    return tables;
}

struct Conversion {
    const char* group;
    const char* directory;
    std::vector<const char*> files;
    bool isPisp;
    // Rewrites the text in place; a nonzero result is taken to mean that nothing was converted.
    int (*run)(std::string& text);
};

// Files that were converted and parsed back, and those of them whose tree prints as the very text
// that the conversion gave.
struct Tally {
    std::size_t measured = 0;
    std::size_t sameText = 0;
};

void registerFile(Harness& harness, const Conversion& conversion, const char* file, Tally& tally) {
    const std::string path = std::string(conversion.directory) + "/" + file;
    const std::string name = std::string("conversions/") + conversion.group + "/" + path;
    const std::string floorName = std::string("conversions/floor/") + conversion.group + "/" + path;
    const std::string tablesName = std::string("conversions/floor+tables/") + conversion.group + "/" + path;
    auto input = std::make_shared<const std::string>(readFile(dataPath(path)));
    auto output = std::make_shared<ptree>();
    try {
        std::string converted = *input;
        if (conversion.run(converted) != 0) {
            harness.unavailable(conversion.group, path, "left the text alone");
            return;
        }
        *output = readTree(converted);
        ++tally.measured;
        // Equal text shows that the floor's printing yields the whole output, which makes it a
        // fair lower bound.
        tally.sameText += writeTree(*output) == converted ? 1 : 0;
    } catch (const std::exception& error) {
        harness.unavailable(conversion.group, path, error.what());
        return;
    }

    // Copied out because the Conversion belongs to an array local to registerConversions, which is
    // gone when the timing runs.
    auto run = conversion.run;
    // Each iteration starts from a fresh copy, since the conversion overwrites its input.
    harness.time(name, [input, run] {
        std::string text = *input;
        benchmark::DoNotOptimize(run(text));
        benchmark::DoNotOptimize(text.data());
    });
    const bool isPisp = conversion.isPisp;
    auto floor = [input, output, isPisp] {
        if (isPisp) {
            ptree templateTree = readTree(json_template);
            benchmark::DoNotOptimize(&templateTree);
        }
        ptree tree = readTree(*input);
        benchmark::DoNotOptimize(&tree);
        std::string text = writeTree(*output);
        benchmark::DoNotOptimize(text.data());
    };
    harness.time(floorName, floor);
    harness.compare(conversion.group, path + (isPisp ? " vs parse x2 + print" : " vs parse + print"), name,
                    floorName, kConversionTarget);

    // Stays empty for the legacy conversion, which then gets no second floor.
    auto tables = std::make_shared<const std::vector<std::vector<std::string>>>(
        isPisp ? resampledTables(*output) : std::vector<std::vector<std::string>>());
    if (tables->empty()) {
        return;
    }
    // Holds its own copy of the first floor and runs it whole, so this timing is that work plus
    // the building of the tables.
    harness.time(tablesName, [floor, tables] {
        floor();
        ptree built;
        for (const auto& table : *tables) {
            // push_back returns an iterator to the new child; the texts are then added below that
            // child, not beside it.
            ptree& children = built.push_back(ptree::value_type(std::string(), ptree()))->second;
            for (const std::string& text : table) {
                children.push_back(ptree::value_type(std::string(), ptree(text)));
            }
        }
        benchmark::DoNotOptimize(&built);
    });
    harness.compare(conversion.group,
                    path + " vs the same + " + std::to_string(tables->size()) +
                        (tables->size() == 1 ? " table" : " tables") + " of 1,024 children",
                    name, tablesName, kConversionTarget);
}

}  // namespace

void registerConversions(Harness& harness) {
    const Conversion conversions[] = {
        {"convert", "legacy", {"imx219.json", "imx477.json", "ov5647.json"}, false, runConvert},
        {"convertPISP",
         "vc4-v2",
         {"imx219.json", "imx290.json", "imx477.json", "ov5647.json", "ov9281_mono.json"},
         true,
         runConvertPisp},
    };
    Tally tally;
    for (const Conversion& conversion : conversions) {
        for (const char* file : conversion.files) {
            registerFile(harness, conversion, file, tally);
        }
    }
    // Without a measured file the check would pass on "0 of 0".
    if (tally.measured > 0) {
        harness.check("conversions", "the floor prints the same text as the conversion",
                      std::to_string(tally.sameText) + " of " + std::to_string(tally.measured),
                      std::to_string(tally.measured) + " of " + std::to_string(tally.measured));
    }
}

}  // namespace bench
