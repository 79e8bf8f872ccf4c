// SPDX-License-Identifier: LGPL-2.1-or-later
// Helpers shared by the tuning tests: parsing and printing of
// expected trees, and scoped changes of the global locale and the template.
#ifndef OVELIN_TESTS_TUNING_TEST_SUPPORT_HPP
#define OVELIN_TESTS_TUNING_TEST_SUPPORT_HPP

#include <cstdint>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "ovelin_tessaly.hpp"
#include "test_data.hpp"

namespace tuning_test {

using boost::property_tree::ptree;

using test_support::testData;

inline ptree parse(const std::string& text) {
    std::istringstream stream(text);
    ptree tree;
    boost::property_tree::read_json(stream, tree);
    return tree;
}

// The children of a node, in order, as a list.
inline std::vector<const ptree*> elements(const ptree& node) {
    std::vector<const ptree*> list;
    for (const auto& child : node) {
        list.push_back(&child.second);
    }
    return list;
}

// The keys of the single-key entries of an "algorithms" array.
inline std::vector<std::string> entryKeys(const ptree& root) {
    std::vector<std::string> keys;
    for (const auto& entry : root.get_child("algorithms")) {
        for (const auto& member : entry.second) {
            keys.push_back(member.first);
        }
    }
    return keys;
}

// The block of the n-th entry (counted from 0) holding `key`.
inline const ptree& entryBlock(const ptree& root, const std::string& key, int n = 0) {
    for (const auto& entry : root.get_child("algorithms")) {
        for (const auto& member : entry.second) {
            if (member.first == key && n-- == 0) {
                return member.second;
            }
        }
    }
    throw std::runtime_error("no entry " + key);
}

// A vc4 text around the given "algorithms" array text.
inline std::string vc4Text(const std::string& algorithms) {
    return "{\"version\":2.0,\"target\":\"bcm2835\",\"algorithms\":" + algorithms + "}";
}

// A JSON array of `count` numbers: value(i) for element i, written with 17
// significant digits.
template <typename Value>
std::string numberArray(int count, Value value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    text << '[';
    for (int i = 0; i < count; ++i) {
        text << (i > 0 ? "," : "") << value(i);
    }
    text << ']';
    return text.str();
}

// The data of the children of a node, in order.
inline std::vector<std::string> texts(const ptree& node) {
    std::vector<std::string> list;
    for (const auto& child : node) {
        list.push_back(child.second.data());
    }
    return list;
}

// FNV-1a over the texts, each followed by a comma: a fingerprint of a whole
// resampled table.
inline std::uint64_t digest(const std::vector<std::string>& list) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::string& text : list) {
        for (char ch : text + ",") {
            hash ^= static_cast<unsigned char>(ch);
            hash *= 0x100000001b3u;
        }
    }
    return hash;
}

// Runs convertPISP, which must convert, and parses its output.
inline ptree convertedPisp(const std::string& input) {
    std::string text = input;
    if (Ovelin::OvelinUtils::convertPISP(text) != 0) {
        throw std::runtime_error("convertPISP left the text alone");
    }
    return parse(text);
}

// Replaces json_template for the scope and restores it afterwards.
class TemplateOverride {
public:
    explicit TemplateOverride(const std::string& text) : saved_(json_template) {
        json_template = text;
    }
    ~TemplateOverride() { json_template = saved_; }
    TemplateOverride(const TemplateOverride&) = delete;
    TemplateOverride& operator=(const TemplateOverride&) = delete;

private:
    std::string saved_;
};

// Decimal comma and '.' grouping every three digits, as many European
// locales have; built on the classic locale, so no system locale is needed.
class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Sets a decimal-comma global locale for the scope.
class CommaLocale {
public:
    CommaLocale()
        : saved_(std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct))) {}
    ~CommaLocale() { std::locale::global(saved_); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    std::locale saved_;
};

}  // namespace tuning_test

#endif  // OVELIN_TESTS_TUNING_TEST_SUPPORT_HPP
