// SPDX-License-Identifier: LGPL-2.1-or-later
// Text from a file made safe to print: no control character of any kind
// reaches a terminal raw, in a message or in check --json, and only valid
// UTF-8 is taken for text.
#include <gtest/gtest.h>

#include <string>

#include "src/check/json_scan.hpp"
#include "src/check/safe_text.hpp"
#include "src/check/tuning_check.hpp"

namespace tessaly {
namespace {

struct Unsafe {
    const char* name;
    std::string raw;
    std::string escaped;  // by escapedText and printableText
    std::string json;     // inside quotedJson's quotation marks
};

const Unsafe kUnsafe[] = {
    {"NUL", std::string(1, '\0'), "\\x00", "\\u0000"},
    {"ESC", "\x1B", "\\x1B", "\\u001b"},
    {"DEL", "\x7F", "\\x7F", "\\u007f"},
    {"C1 CSI", "\xC2\x9B", "\\u009B", "\\u009b"},
    {"NEL", "\xC2\x85", "\\u0085", "\\u0085"},
    {"line separator", "\xE2\x80\xA8", "\\u2028", "\\u2028"},
    {"right-to-left override", "\xE2\x80\xAE", "\\u202E", "\\u202e"},
    {"isolate", "\xE2\x81\xA6", "\\u2066", "\\u2066"},
};

TEST(SafeText, EscapesEveryKindOfControlCharacter) {
    for (const Unsafe& c : kUnsafe) {
        const std::string text = "a" + c.raw + "b";
        EXPECT_EQ(escapedText(text), "a" + c.escaped + "b") << c.name;
        EXPECT_EQ(printableText(text), "a" + c.escaped + "b") << c.name;
        EXPECT_EQ(quotedJson(text), "\"a" + c.json + "b\"") << c.name;
    }
    // What prints as itself stays as it is.
    for (const char* plain : {"caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x93\xB7", "\xC2\xA0", "~"}) {
        EXPECT_EQ(printableText(plain), plain);
        EXPECT_EQ(quotedJson(plain), std::string("\"") + plain + "\"");
    }
}

TEST(SafeText, TakesOnlyValidUtf8ForText) {
    // Surrogates, overlong forms, beyond U+10FFFF, a lone continuation, a cut sequence.
    for (const char* invalid : {"\xED\xA0\x80", "\xED\xBF\xBF", "\xC0\xAF", "\xE0\x80\xAF", "\xF4\x90\x80\x80",
                                "\x80", "\xE2\x82"}) {
        const std::string text(invalid);
        EXPECT_EQ(utf8SequenceLength(text, 0), 0U) << escapedText(text);
        std::string replaced;
        for (std::size_t i = 0; i < text.size(); ++i) {
            replaced += "\xEF\xBF\xBD";
        }
        EXPECT_EQ(quotedJson(text), "\"" + replaced + "\"");
        EXPECT_EQ(escapedText(text).find('\xED'), std::string::npos);
    }
    EXPECT_EQ(utf8SequenceLength("\xED\x9F\xBF", 0), 3U);  // U+D7FF, just below the surrogates
    EXPECT_EQ(utf8SequenceLength("\xF4\x8F\xBF\xBF", 0), 4U);
}

TEST(SafeText, AFindingOnAControlCharacterShowsItEscaped) {
    // A block name and a value holding the 8-bit CSI and DEL, which
    // libyaml reads from their escapes (it refuses them raw).
    const Report report = checkText(R"({ "version": 2.0, "target": "bcm2835", "algorithms": [ )"
                                    R"({ "rpi.\u009b2J": {} }, { "rpi.sdn": { "enabled": "\u007f" } } ] })");
    ASSERT_EQ(report.findings.size(), 2U);
    for (const Finding& finding : report.findings) {
        const std::string shown = finding.path.text() + finding.message();
        EXPECT_EQ(shown.find("\xC2\x9B"), std::string::npos) << escapedText(shown);
        EXPECT_EQ(shown.find('\x7F'), std::string::npos) << escapedText(shown);
    }
    EXPECT_NE(report.findings[0].what.find("\\u009B2J"), std::string::npos) << report.findings[0].what;
    EXPECT_NE(report.findings[1].what.find("\\x7F"), std::string::npos) << report.findings[1].what;
}

}  // namespace
}  // namespace tessaly
