// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tuning/tuning_tree.hpp"

#include <charconv>
#include <istream>
#include <locale>

#include <boost/optional.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/json_parser.hpp>

namespace Ovelin {
namespace tuning {

namespace {

using boost::property_tree::json_parser::json_parser_error;

// Refuses a text whose arrays and objects nest deeper than kMaxNestingDepth.
void checkNestingDepth(const std::string& text) {
    if (const unsigned long line = lineBeyondNestingLimit(text)) {
        BOOST_PROPERTY_TREE_THROW(json_parser_error("nesting " + beyondNestingLimit(), std::string(), line));
    }
}

// Translator for get_value, so that a failed read raises the tree's own
// ptree_bad_data.
class NumberTranslator {
public:
    typedef std::string internal_type;
    typedef double external_type;

    explicit NumberTranslator(std::istringstream& stream) : stream_(&stream) {}

    // The extraction of the tree's stream translator, on a reused stream:
    // blanks around the number are allowed, anything else left over fails.
    boost::optional<double> get_value(const std::string& data) const {
        stream_->clear();
        stream_->str(data);
        double value = 0.0;
        *stream_ >> value;
        if (!stream_->eof()) {
            *stream_ >> std::ws;
        }
        if (stream_->fail() || stream_->bad() ||
            stream_->get() != std::istringstream::traits_type::eof()) {
            return boost::none;
        }
        return value;
    }

private:
    std::istringstream* stream_;
};

}  // namespace

void parseTuningText(const std::string& text, ptree& tree) {
    checkNestingDepth(text);
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    boost::property_tree::read_json(stream, tree);
}

std::string printTuningTree(const ptree& tree) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    boost::property_tree::write_json(stream, tree, false);
    return stream.str();
}

ptree& appendChild(ptree& parent, const std::string& key) {
    return parent.push_back(ptree::value_type(key, ptree()))->second;
}

std::string formatNumber(double value) {
    // With a precision, std::to_chars formats as %.17g does in the "C"
    // locale, which is what a classic-locale stream at precision 17 writes.
    // 32 characters hold any double so formatted.
    char buffer[32];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

void storeNumber(ptree& node, double value) {
    node.data() = formatNumber(value);
}

NumberReader::NumberReader() {
    stream_.imbue(std::locale::classic());
}

double NumberReader::read(const ptree& node) {
    return node.get_value<double>(NumberTranslator(stream_));
}

}  // namespace tuning
}  // namespace Ovelin
