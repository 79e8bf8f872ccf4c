// The conversions against the bare cost of their work: reading the input
// into a tree and writing the output tree as compact JSON (and, for the PiSP
// conversion, reading the template that each call parses again).
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <exception>
#include <sstream>

#include "harness.hpp"
#include "ovelin_tessaly.hpp"

namespace bench {

namespace {

using boost::property_tree::ptree;

constexpr double kConversionTarget = 1.3;
constexpr int kNoBus = -1;  // the conversions need no module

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

struct Conversion {
    const char* group;
    const char* directory;
    std::vector<const char*> files;
    bool parsesTemplate;
    int (*run)(std::string& text);
};

int runConvert(std::string& text) {
    static Ovelin::OvelinUtils utils(kNoBus);
    return utils.convert(text);
}

int runConvertPisp(std::string& text) { return Ovelin::OvelinUtils::convertPISP(text); }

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
    std::size_t measured = 0;
    std::size_t sameText = 0;
    for (const Conversion& conversion : conversions) {
        for (const char* file : conversion.files) {
            const std::string path = std::string(conversion.directory) + "/" + file;
            const std::string label = path;
            const std::string name = std::string(conversion.group) + "/" + path;
            const std::string floorName = "floor:" + name;
            auto input = std::make_shared<const std::string>(readFile(dataPath(path)));
            auto output = std::make_shared<ptree>();
            try {
                std::string converted = *input;
                if (conversion.run(converted) != 0) {
                    harness.unavailable(conversion.group, label, "left the text alone");
                    continue;
                }
                *output = readTree(converted);
                ++measured;
                sameText += writeTree(*output) == converted ? 1 : 0;
            } catch (const std::exception& error) {
                harness.unavailable(conversion.group, label, error.what());
                continue;
            }

            auto run = conversion.run;
            harness.time(name, [input, run] {
                std::string text = *input;
                benchmark::DoNotOptimize(run(text));
                benchmark::DoNotOptimize(text.data());
            });
            const bool parsesTemplate = conversion.parsesTemplate;
            harness.time(floorName, [input, output, parsesTemplate] {
                if (parsesTemplate) {
                    ptree templateTree = readTree(json_template);
                    benchmark::DoNotOptimize(&templateTree);
                }
                ptree tree = readTree(*input);
                benchmark::DoNotOptimize(&tree);
                std::string text = writeTree(*output);
                benchmark::DoNotOptimize(text.data());
            });
            harness.compare(conversion.group, label + (parsesTemplate ? " vs parse x2 + print" : " vs parse + print"),
                            name, floorName, kConversionTarget);
        }
    }
    if (measured > 0) {
        harness.check("conversions", "the floor prints the same text as the conversion",
                      std::to_string(sameText) + " of " + std::to_string(measured),
                      std::to_string(measured) + " of " + std::to_string(measured));
    }
}

}  // namespace bench
