// SPDX-License-Identifier: LGPL-2.1-or-later
// Writes the seed corpora of the fuzz targets from the real tuning files:
//   make_seeds DATA_DIR OUT_DIR
// OUT_DIR/convert       the legacy and version-2 files as they are
// OUT_DIR/convertPISP   the version-2 files
// OUT_DIR/decompress    each file as a blob (zlib level 9), padded to whole
//                       64-byte blocks as a download delivers it; the
//                       smallest also at level 0 (stored blocks) and level 1
// OUT_DIR/resampleTable the lens-shading tables of the version-2 files on the
//                       16 x 12 -> 32 x 32 grid, and a few other shapes
// OUT_DIR/check         the legacy and version-2 files, the pisp text that
// OUT_DIR/repair        convertPISP makes of vc4-v2/imx477.json, and the
//                       small files of check/
// OUT_DIR/diff          pairs of texts split by a NUL byte: each version-2
// OUT_DIR/show          file against its pisp conversion and against the
//                       next file, libcamera's two pisp imx477 files
#include "ovelin_tessaly.hpp"
#include "resample_input.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <zlib.h>

namespace fs = std::filesystem;
using boost::property_tree::ptree;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<uint8_t> blob(const std::string& text, int level) {
    uLongf length = compressBound(static_cast<uLong>(text.size()));
    std::vector<uint8_t> out(length);
    if (compress2(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), level) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    out.resize(length);
    return out;
}

std::vector<double> numbers(const ptree& array) {
    std::vector<double> values;
    for (const auto& element : array) {
        values.push_back(element.second.get_value<double>());
    }
    return values;
}

// The "rpi.alsc" tables of a version-2 file: its luminance table and the
// first table of each calibration list.
std::vector<std::vector<double>> alscTables(const std::string& text) {
    std::istringstream stream(text);
    ptree root;
    boost::property_tree::read_json(stream, root);
    std::vector<std::vector<double>> tables;
    for (const auto& entry : root.get_child("algorithms")) {
        const auto alsc = entry.second.find("rpi.alsc");
        if (alsc == entry.second.not_found()) {
            continue;
        }
        for (const auto& member : alsc->second) {
            if (member.first == "luminance_lut") {
                tables.push_back(numbers(member.second));
            } else if ((member.first == "calibrations_Cr" || member.first == "calibrations_Cb") &&
                       !member.second.empty()) {
                tables.push_back(numbers(member.second.front().second.get_child("table")));
            }
        }
    }
    return tables;
}

std::vector<fs::path> jsonFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    const fs::path data = argv[1];
    const fs::path out = argv[2];
    for (const char* target : {"convert", "convertPISP", "decompress", "resampleTable", "check", "repair", "diff", "show"}) {
        fs::create_directories(out / target);
    }

    std::vector<std::pair<std::string, std::string>> texts;
    for (const char* layout : {"legacy", "vc4-v2"}) {
        for (const auto& file : jsonFiles(data / layout)) {
            const std::string name = std::string(layout) + "-" + file.stem().string();
            texts.emplace_back(name, readFile(file));
        }
    }

    std::string pisp = readFile(data / "vc4-v2" / "imx477.json");
    if (Ovelin::OvelinUtils::convertPISP(pisp) != 0) {
        throw std::runtime_error("convertPISP refused vc4-v2/imx477.json");
    }
    std::vector<std::pair<std::string, std::string>> checked = texts;
    checked.emplace_back("pisp-imx477", pisp);
    for (const auto& file : jsonFiles(data / "check")) {
        checked.emplace_back("check-" + file.stem().string(), readFile(file));
    }
    for (const auto& [name, text] : checked) {
        writeFile(out / "check" / name, text.data(), text.size());
        writeFile(out / "repair" / name, text.data(), text.size());
    }

    const auto writePair = [&](const std::string& name, const std::string& a, const std::string& b) {
        const std::string pair = a + '\0' + b;
        writeFile(out / "diff" / name, pair.data(), pair.size());
        writeFile(out / "show" / name, pair.data(), pair.size());
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& [name, text] = texts[i];
        writePair(name + "-next", text, texts[(i + 1) % texts.size()].second);
        std::string converted = text;
        if (name.rfind("vc4-v2-", 0) == 0 && Ovelin::OvelinUtils::convertPISP(converted) == 0) {
            writePair(name + "-pisp", text, converted);
        }
    }
    writePair("pisp-imx477-scientific", readFile(data / "pisp" / "imx477.json"),
              readFile(data / "pisp" / "imx477_scientific.json"));

    const std::string* smallest = nullptr;
    for (const auto& [name, text] : texts) {
        writeFile(out / "convert" / name, text.data(), text.size());
        std::vector<uint8_t> padded = blob(text, 9);
        padded.resize((padded.size() + 63) / 64 * 64, 0xFF);
        writeFile(out / "decompress" / (name + ".z"), padded.data(), padded.size());
        if (smallest == nullptr || text.size() < smallest->size()) {
            smallest = &text;
        }
        if (name.rfind("vc4-v2-", 0) != 0) {
            continue;
        }
        writeFile(out / "convertPISP" / name, text.data(), text.size());
        int index = 0;
        for (const auto& table : alscTables(text)) {
            if (table.size() < 192) {
                continue;
            }
            const std::vector<double> grid(table.begin(), table.begin() + 192);
            const auto seed = encodeResampleInput(32, 32, 16, 12, grid);
            writeFile(out / "resampleTable" / (name + "-" + std::to_string(index++)), seed.data(), seed.size());
        }
    }
    if (smallest != nullptr) {
        for (int level : {0, 1}) {
            const auto small = blob(*smallest, level);
            writeFile(out / "decompress" / ("smallest-level" + std::to_string(level) + ".z"), small.data(),
                      small.size());
        }
    }

    // Other shapes: a single column, a wide output, a single input cell.
    const std::vector<double> ramp = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::pair<const char*, std::vector<uint8_t>> shapes[] = {
        {"column-1x2", encodeResampleInput(1, 2, 3, 4, ramp)},
        {"wide-64x3", encodeResampleInput(64, 3, 12, 1, ramp)},
        {"cell-5x5", encodeResampleInput(5, 5, 1, 1, {2.5})},
    };
    for (const auto& [name, seed] : shapes) {
        writeFile(out / "resampleTable" / name, seed.data(), seed.size());
    }
    return 0;
}
