// SPDX-License-Identifier: LGPL-2.1-or-later
// The typed text: every member that the rules read is written with its
// type, the others by their look, each scalar's text kept exactly, and the
// layout of libcamera's own files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/check/document.hpp"
#include "src/check/member_kind.hpp"
#include "src/check/safe_text.hpp"
#include "src/check/typed_text.hpp"
#include "src/check/tuning_check.hpp"
#include "test_data.hpp"

namespace tessaly {
namespace {

// The member that `steps` lead to, written as `value` inside a version-2
// file; "" steps are entries, written as members "e" of an object.
std::string fileWith(const RuledMember& member, const std::string& value) {
    // The value goes in as raw JSON, so the caller quotes a string or brackets a list beforehand.
    std::string inner = value;
    // The object is built from the inside out, hence the steps are walked from last to first. With
    // steps "a" and "" and the value 1, the first turn gives {"e": 1} and the second {"a": {"e":
    // 1}}.
    for (auto step = member.read.steps.rbegin(); step != member.read.steps.rend(); ++step) {
        inner = "{" + quotedJson(step->empty() ? "e" : *step) + ": " + inner + "}";
    }
    // No block means a member at the top level. Its closing brace is cut off and the algorithms
    // list added: {"target": "12"} becomes {"target": "12", "algorithms": []}. This needs at least
    // one step, or `inner` would not end in a brace.
    if (member.block.empty()) {
        return inner.substr(0, inner.size() - 1) + ", \"algorithms\": []}";
    }
    return "{\"version\": \"2.0\", \"target\": \"bcm2835\", \"algorithms\": [{" + quotedJson(member.block) + ": " +
           inner + "}]}";
}

// The scalar at the member's place in the typed text's tree.
const Node& scalarAt(const YamlTree& tree, const RuledMember& member) {
    // A pointer, because it is moved down one level at each step and a reference cannot be
    // reseated. The node returned belongs to `tree`, which must outlive it.
    const Node* node = &tree.root();
    if (!member.block.empty()) {
        // The way down mirrors fileWith: the block is in the first entry of the list, and a ""
        // step was written as "e". A change to one needs the same change in the other.
        node = &(*node)["algorithms"].children.at(0)[member.block];
    }
    for (const std::string& step : member.read.steps) {
        node = &(*node)[step.empty() ? "e" : step];
    }
    // When the rule reads a list's entries, the test wrote the scalar as a list of one, so the
    // scalar is its first child.
    return member.read.entries ? node->children.at(0) : *node;
}

std::string written(const RuledMember& member) {
    std::string path = member.block;
    for (const std::string& step : member.read.steps) {
        path += "/" + (step.empty() ? std::string("*") : step);
    }
    return path;
}

// A scalar of each kind that the kind types, and one that it must leave a
// string although its look would type it.
struct KindCase {
    ScalarKind kind;
    // Null where the kind has no bare form: Text is written in quotation marks whatever it looks
    // like.
    const char* typed;    // written bare
    const char* string;   // stays a string
};
// The trailing zero of 1.50 shows that the text is copied and not printed anew from a number. The
// strings 1 and 12 look like numbers, but the kind of the member outweighs the look.
const KindCase kKindCases[] = {
    {ScalarKind::Number, "1.50", "abc"},
    {ScalarKind::Integer, "4096", "0x10"},
    {ScalarKind::Boolean, "false", "1"},
    {ScalarKind::Text, nullptr, "12"},
};

TEST(TypedText, EveryMemberTheRulesReadHasItsType) {
    const std::vector<RuledMember> members = ruledMembers();
    // A floor on the count, since the loop below would pass without a single check if the list
    // came back empty.
    ASSERT_GT(members.size(), 150U);
    for (const RuledMember& member : members) {
        ASSERT_NE(member.read.kind, ScalarKind::None) << written(member);
        for (const KindCase& kind : kKindCases) {
            // Only the row of the member's own kind is tried. A kind added to ScalarKind needs a
            // row in the table, or its members would go through this loop unchecked.
            if (kind.kind != member.read.kind) {
                continue;
            }
            for (const char* text : {kind.typed, kind.string}) {
                if (text == nullptr) {
                    continue;
                }
                // The scalar always goes in quoted, so a bare one in the result can only come from
                // the typing and not from the way the input was written.
                const std::string scalar = quotedJson(text);
                const std::string typed =
                    typedText(fileWith(member, member.read.entries ? "[" + scalar + "]" : scalar));
                const YamlTree tree(typed);
                ASSERT_FALSE(tree.fault()) << typed;
                const Node& node = scalarAt(tree, member);
                EXPECT_EQ(node.text, text) << written(member);
                // This compares pointers, not characters. It works because `text` is a copy of one
                // of the two pointers in the row, and it tells which of them is being tried.
                EXPECT_EQ(node.written, text == kind.typed ? Node::Written::Scalar : Node::Written::QuotedScalar)
                    << written(member) << " holding " << text << ":\n" << typed;
            }
        }
    }
}

// Steps are given as text, list indices included, so "4" is the fifth entry. A name counts only at
// its full path: "shutter" directly under "rpi.agc" has no kind, while the entries of "shutter"
// inside an exposure mode are numbers. Members that hold a list or object, such as "algorithms",
// have none either.
TEST(TypedText, TheRulesReachMembersDeepDown) {
    // The entries of lists, and members that only a named rule reads.
    const struct {
        const char* block;
        std::vector<std::string> steps;
        ScalarKind kind;
    } cases[] = {
        {"rpi.agc", {"channels", "0", "exposure_modes", "normal", "shutter", "4"}, ScalarKind::Number},
        {"rpi.agc", {"exposure_modes", "normal", "gain", "0"}, ScalarKind::Number},
        {"rpi.agc", {"constraint_modes", "normal", "0", "y_target", "1"}, ScalarKind::Number},
        {"rpi.agc", {"constraint_modes", "normal", "0", "bound"}, ScalarKind::Text},
        {"rpi.agc", {"shutter"}, ScalarKind::None},
        {"rpi.awb", {"ct_curve", "2"}, ScalarKind::Number},
        {"rpi.cac", {"lut_by", "80"}, ScalarKind::Number},
        {"rpi.hdr", {"Night", "cadence", "0"}, ScalarKind::Integer},
        {"rpi.hdr", {"enabled"}, ScalarKind::Boolean},
        {"rpi.nn.awb", {"enabled"}, ScalarKind::Boolean},
        {"rpi.nn.awb", {"bayes"}, ScalarKind::None},
        {"", {"target"}, ScalarKind::Text},
        {"", {"version"}, ScalarKind::Number},
        {"", {"algorithms"}, ScalarKind::None},
    };
    for (const auto& member : cases) {
        // The message uses the last step, so each row needs at least one.
        EXPECT_EQ(scalarKindAt(member.block, member.steps), member.kind) << member.block << " " << member.steps.back();
    }
}

// A member no rule names is typed by its look: a JSON number that a double
// holds, true or false; all else stays a string, its text as it was.
TEST(TypedText, AnUnnamedMemberIsTypedByItsLook) {
    // 18446744073709551616 is 2 to the 64th, too large for a 64-bit integer but held by a double.
    // 1e400 is beyond the largest double and 1e-400 below the smallest, so both stay strings. The
    // likes of +4000, 01, .5 and 5. are refused by JSON's grammar for numbers, whatever a C parser
    // would make of them.
    const struct {
        const char* text;
        bool bare;
    } cases[] = {
        {"1.0", true},     {"-0", true},       {"2.5e-3", true},  {"1E5", true},     {"18446744073709551616", true},
        {"true", true},    {"false", true},    {"True", false},   {"+4000", false},  {"0x10", false},
        {"01", false},     {".5", false},      {"5.", false},     {"1e400", false},  {"1e-400", false},
        {"nan", false},    {"inf", false},     {"-", false},      {" 1", false},     {"1 ", false},
        {"", false},       {"null", false},    {"4096", true},
    };
    for (const auto& scalar : cases) {
        // Every value goes in quoted, even true and the numbers, so it is the look of the text
        // alone that decides. It also means that "null" here is a word and not an absent value.
        const std::string typed = typedText("{\"rpi.x\": {\"v\": " + quotedJson(scalar.text) + "}}");
        const YamlTree tree(typed);
        ASSERT_FALSE(tree.fault()) << typed;
        const Node& node = tree.root()["rpi.x"]["v"];
        EXPECT_EQ(node.text, scalar.text);
        EXPECT_EQ(node.written == Node::Written::Scalar, scalar.bare) << scalar.text << ":\n" << typed;
    }
}

// Keys and texts that libyaml would refuse written as they are come back
// escaped, and are read as they were.
TEST(TypedText, EveryTextReadsBackAsItWas) {
    // The text with the NUL is given its length, 5, because a string built from the bare literal
    // would end at the NUL and the case would test nothing.
    const std::string texts[] = {"a\"b\\c", "line\nbreak\ttab\r", std::string("nul\0x", 5), "del\x7f",
                                 "c1\xc2\x85\xc2\x9f", "bom\xef\xbb\xbf", "\xef\xbf\xbe\xef\xbf\xbf", "\xe2\x82\xac \xf0\x9f\x93\xb7"};
    for (const std::string& text : texts) {
        // The same text serves as key and as list entry, as each must come through unharmed.
        const std::string typed = typedText("{" + quotedJson(text) + ": [" + quotedJson(text) + "]}");
        const Document document(typed);
        ASSERT_FALSE(document.tree().fault()) << typed;
        // Reading back through libyaml is not enough: the escapes must be ones that strict JSON
        // knows too.
        EXPECT_TRUE(document.json().strict()) << typed;
        const Node& member = document.tree().root().children.at(0);
        EXPECT_EQ(member.key, text);
        EXPECT_EQ(member.children.at(0).text, text);
    }
}

// The numbers are strings and start again after ten: numbers(3) gives ["0.5", "1.5", "2.5"]. In
// the typed text they appear bare.
std::string numbers(std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        list += (i == 0 ? "\"" : ", \"") + std::to_string(i % 10) + ".5\"";
    }
    return "[" + list + "]";
}

// Counts the rows of the list that follows the key's first appearance. The search stops at the
// first closing bracket, so the list must hold no other list.
std::size_t rows(const std::string& typed, const std::string& key) {
    const std::size_t open = typed.find('[', typed.find("\"" + key + "\""));
    const std::size_t close = typed.find(']', open);
    std::size_t count = 0;
    // When no line break is left, find returns npos, which is greater than any position, and the
    // loop ends.
    for (std::size_t at = typed.find('\n', open); at < close; at = typed.find('\n', at + 1)) {
        ++count;
    }
    // The opening bracket has a line break after it and so has each row: two rows give three
    // breaks. A list on the key's line has none, and 0 - 1 would wrap round to a huge unsigned
    // number, so this is only for lists spread over rows.
    return count - 1;
}

// Rows as libcamera's files write them: grids by their width, pairs and
// triples; short lists on the key's line.
TEST(TypedText, ListsAreLaidOutAsLibcamerasFiles) {
    const std::string typed = typedText("{\"version\": \"2.0\", \"target\": \"pisp\", \"algorithms\": [{\"rpi.alsc\": {"
                                        "\"luminance_lut\": " + numbers(192) + ", \"table\": " + numbers(1024) +
                                        ", \"ct_curve\": " + numbers(9) + ", \"y_target\": " + numbers(6) +
                                        ", \"shutter\": " + numbers(5) + ", \"long\": " + numbers(40) +
                                        ", \"none\": {}, \"empty\": []}}]}");
    // 192 values in 12 rows are 16 a row, and 1024 in 32 rows are 32 a row. Below, 9 values make
    // three triples and 6 make three pairs.
    EXPECT_EQ(rows(typed, "luminance_lut"), 12U);
    EXPECT_EQ(rows(typed, "table"), 32U);
    EXPECT_EQ(rows(typed, "ct_curve"), 3U);
    EXPECT_EQ(rows(typed, "y_target"), 3U);
    EXPECT_NE(typed.find("                \"ct_curve\":\n                [\n                    0.5, 1.5, 2.5,\n"),
              std::string::npos) << typed;
    EXPECT_NE(typed.find("\"shutter\": [ 0.5, 1.5, 2.5, 3.5, 4.5 ],"), std::string::npos) << typed;
    // No fixed width is expected for a list under a name like this, only that 40 values do not all
    // stand in one row.
    EXPECT_GT(rows(typed, "long"), 1U);
    EXPECT_NE(typed.find("\"none\": { },\n"), std::string::npos) << typed;
    EXPECT_NE(typed.find("\"empty\": [  ]\n"), std::string::npos) << typed;
    // The version went in as the string "2.0" and comes out as a number. The 24 characters end two
    // spaces into the second member's line.
    EXPECT_EQ(typed.substr(0, 24), "{\n    \"version\": 2.0,\n  ");
    EXPECT_EQ(typed.back(), '\n');
    // `line` is the start of each line in turn. The walk ends because the text closes with a line
    // break, which brings `line` to the size; without it, npos + 1 would be 0 and the walk would
    // start over.
    for (std::size_t line = 0; line < typed.size(); line = typed.find('\n', line) + 1) {
        EXPECT_LE(typed.find('\n', line) - line, 300U);
    }
}

TEST(TypedText, ATextThatDoesNotReadIsRefusedWithItsLine) {
    try {
        // The list and the object are never closed, so there is no tree to write out.
        typedText("{\n\"a\": [1,\n");
        FAIL() << "no refusal";
    } catch (const std::invalid_argument& refusal) {
        // rfind with position 0 looks only at the start of the message, so 0 means that it begins
        // with "line ", and a mention further on does not count.
        EXPECT_EQ(std::string(refusal.what()).rfind("line ", 0), 0U) << refusal.what();
    }
}

// Every node of `made` as reading the typed text gives it: kind, way of
// writing, place, key and text.
void expectSameTree(const Node& read, const Node& made, const std::string& path) {
    // The first argument is the tree read back, which is the measure, and the second the one under
    // test. A different kind ends this node's comparison, as the rest would only repeat the same
    // failure.
    ASSERT_EQ(read.kind, made.kind) << path;
    EXPECT_EQ(read.written, made.written) << path;
    EXPECT_EQ(read.line, made.line) << path;
    EXPECT_EQ(read.column, made.column) << path;
    EXPECT_EQ(read.keyLine, made.keyLine) << path;
    EXPECT_EQ(read.keyColumn, made.keyColumn) << path;
    EXPECT_EQ(read.key, made.key) << path;
    EXPECT_EQ(read.text, made.text) << path;
    // The sizes must agree before the loop uses one index for both lists. A failed assertion
    // leaves only this call, so the siblings of the node are still compared by the caller.
    ASSERT_EQ(read.children.size(), made.children.size()) << path;
    for (std::size_t i = 0; i < read.children.size(); ++i) {
        // The path grows by index and not by key, so that members with a repeated key can be told
        // apart in a message.
        expectSameTree(read.children[i], made.children[i], path + "/" + std::to_string(i));
    }
}

// One Document is made directly by typedDocument, the other by writing the typed text and parsing
// it. Both must be alike in all that a later check could see, down to lines and columns.
void expectTypedDocument(const std::string& text, const std::string& name) {
    const Document made = typedDocument(text);
    const Document read(typedText(text));
    // The texts come first, since places in two trees can be compared only if both describe the
    // same text.
    ASSERT_EQ(made.text(), read.text()) << name;
    EXPECT_FALSE(made.tree().fault()) << name;
    expectSameTree(read.tree().root(), made.tree().root(), name);
    ASSERT_EQ(made.tree().repeatedKeys().size(), read.tree().repeatedKeys().size()) << name;
    for (std::size_t i = 0; i < read.tree().repeatedKeys().size(); ++i) {
        const RepeatedKey& expected = read.tree().repeatedKeys()[i];
        const RepeatedKey& got = made.tree().repeatedKeys()[i];
        EXPECT_EQ(expected.key, got.key) << name;
        EXPECT_EQ(expected.firstLine, got.firstLine) << name;
        EXPECT_EQ(expected.line, got.line) << name;
        EXPECT_EQ(expected.column, got.column) << name;
    }
    EXPECT_EQ(made.tree().repeatedKeyCount(), read.tree().repeatedKeyCount()) << name;
    EXPECT_EQ(made.json().strict(), read.json().strict()) << name;
    EXPECT_EQ(made.json().fault.has_value(), read.json().fault.has_value()) << name;
    // Only the number of findings is compared here, as a last sign that the checks see both
    // documents alike.
    EXPECT_EQ(check(made).findings.size(), check(read).findings.size()) << name;
}

TEST(TypedText, ItsDocumentIsTheTreeThatReadingTheTypedTextGives) {
    std::size_t files = 0;
    const char* root = std::getenv("OVELIN_TEST_DATA");
    // The directory comes from the environment. Without it the test must stop here, because a path
    // cannot be built from a null pointer.
    ASSERT_NE(root, nullptr);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        const std::string relative = std::filesystem::relative(entry.path(), root).string();
        const std::string text = test_support::testData(relative);
        // Files that do not parse are passed over, since typedDocument throws for such a text;
        // that case has a test of its own.
        if (YamlTree(text).fault()) {
            continue;
        }
        expectTypedDocument(text, relative);
        ++files;
    }
    // Guards against an empty or wrong directory, where the loop would compare nothing and still
    // pass.
    EXPECT_GT(files, 100U);
}

TEST(TypedText, ItsDocumentPlacesEveryKindOfValue) {
    // Keys and texts of several bytes a character, escapes, empty lists and
    // objects, a list of lists, scalars at the top level, a wrapped list.
    std::string many = "[";
    // Sixty strings of at least seven characters with their quotation marks come to more than 300,
    // the longest line that the layout test allows, so the list has to wrap. The accented letters
    // make byte counts and columns differ on every row.
    for (int i = 0; i < 60; ++i) {
        many += (i == 0 ? "" : ",") + std::string("\"\u00e9t\u00e9 ") + std::to_string(i) + "\"";
    }
    many += "]";
    // The repeated keys fill the list that expectTypedDocument compares. The last text is plain
    // YAML and not JSON, which is taken as input as well.
    const std::string texts[] = {
        "{\"version\": 2.0, \"target\": \"bcm2835\", \"algorithms\": [{\"rpi.black_level\": "
        "{\"black_level\": \"4096\"}}, {\"rpi.agc\": {\"channels\": [{\"metering_modes\": {}}]}}]}",
        "{\"\u00e9t\u00e9\": [\"\u00e9\", 1, true, \"x\\ny\", \"\\u2028\", \"\u20ac\"], \"b\": {\"\u00e9\": [[1, 2], [], {}]}}",
        "{\"a\": " + many + ", \"b\": [ ], \"c\": { }, \"d\": \"\", \"e\": null, \"f\": \"1e400\"}",
        "{\"a\": 1, \"a\": 2, \"b\": {\"c\": 3, \"c\": 4}}",
        "[1, \"two\", [3, [4]], {\"five\": 5}]",
        "\"\u00e9\"",
        "7",
        "a: 1\nb: [x, y]\n",
    };
    for (const std::string& text : texts) {
        // The text doubles as its name, so a failure message shows the input itself.
        expectTypedDocument(text, text);
    }
}

TEST(TypedText, ItsDocumentRefusesATextThatDoesNotRead) {
    // The same broken text as for typedText above, and the same type of exception, so callers can
    // handle both functions in one way.
    EXPECT_THROW(typedDocument("{\n\"a\": [1,\n"), std::invalid_argument);
}

}  // namespace
}  // namespace tessaly
