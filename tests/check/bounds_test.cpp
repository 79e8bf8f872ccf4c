// SPDX-License-Identifier: LGPL-2.1-or-later
// What a check keeps and shows stays a small multiple of the text, however
// deep its paths and long its keys, and what it keeps is whole: every kept
// finding is a finding, and libcamera's limits hold at their edge.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "allocation_hooks.hpp"
#include "src/check/document.hpp"
#include "src/check/json_scan.hpp"
#include "src/check/report_text.hpp"
#include "src/check/tuning_check.hpp"

namespace tessaly {
namespace {

// `inner` inside `depth` objects, each under a key of `keyLength` bytes.
std::string nested(const std::string& inner, std::size_t depth, std::size_t keyLength) {
    std::string text = inner;
    for (std::size_t i = 0; i < depth; ++i) {
        const std::string key = std::to_string(i) + std::string(keyLength, 'k');
        text = "{\"" + key + "\": " + text + "}";
    }
    return text;
}

// An object of the members `keys`, each 0.
std::string objectOf(const std::vector<std::string>& keys) {
    std::string text = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        text += (i == 0 ? "\"" : ", \"") + keys[i] + "\": 0";
    }
    return text + "}";
}

std::vector<std::string> numberedKeys(std::size_t count) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        keys.push_back("k" + std::to_string(i));
    }
    return keys;
}

std::string repeated(const std::string& key, std::size_t count) {
    return objectOf(std::vector<std::string>(count, key));
}

TEST(Bounds, APathIsShownElidedInTheMiddle) {
    Path deep;
    for (int i = 0; i < 99; ++i) {
        deep = deep.member("level" + std::to_string(i) + std::string(1000, 'k')).element(3);
    }
    deep = deep.member("weights");
    const std::string shown = deep.text();
    EXPECT_LE(shown.size(), 300U);
    EXPECT_EQ(shown.rfind("\"level0k", 0), 0U) << shown;
    EXPECT_NE(shown.find(" ... "), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 11), "[3].weights") << shown;

    const std::string key(50000, 'x');
    const std::string longKey = Path().member("a" + key + "z").text();
    EXPECT_LE(longKey.size(), 100U);
    EXPECT_EQ(longKey.front(), '"');
    EXPECT_NE(longKey.find("\"axxx"), std::string::npos) << longKey;
    EXPECT_NE(longKey.find("xxxz\""), std::string::npos) << longKey;
    // A key is cut between characters, never inside one.
    const std::string euros = Path().member(std::string(10000, 'x') + "\xE2\x82\xAC\xE2\x82\xAC").text();
    EXPECT_EQ(euros.find("\\x"), std::string::npos) << euros;

    const Path plain = Path().member("algorithms").element(7).member("rpi.agc").member("channels").element(0);
    EXPECT_EQ(plain.text(), "algorithms[7].\"rpi.agc\".channels[0]");
}

TEST(Bounds, WhatACheckShowsGrowsWithTheTextNotWithDepthTimesFindings) {
    // 99 nested objects with 1,000-byte keys around 1,000 repeated keys.
    const std::string text = nested(repeated("r", 1001), 99, 1000);
    const Report report = checkText(text);
    ASSERT_EQ(report.errors, 1000U);
    std::size_t shown = 0;
    for (const Finding& finding : report.findings) {
        shown += formatFinding("t.json", finding).size();
    }
    EXPECT_LT(shown, 10 * text.size()) << "shown " << shown << " for a text of " << text.size();
}

TEST(Bounds, TrailingCommasShareTheirPath) {
    // A key of 50,000 bytes, then 10,000 lists with a trailing comma.
    std::string text = "{\"" + std::string(50000, 'K') + "\": [";
    for (int i = 0; i < 10000; ++i) {
        text += i == 0 ? "[1,]" : ",[1,]";
    }
    text += "]}";
    AllocationLog log;
    const JsonScan scan = scanJson(text);
    const std::vector<std::size_t> sizes = log.stop();
    ASSERT_EQ(scan.trailingCommas.size(), 10000U);
    const std::size_t allocated = std::accumulate(sizes.begin(), sizes.end(), std::size_t{0});
    EXPECT_LT(allocated, 20 * text.size()) << allocated << " bytes allocated for a text of " << text.size();
}

TEST(Bounds, EveryKeptFindingIsWhole) {
    const Report report = checkText(repeated("a", 1500));
    EXPECT_EQ(report.errors, 1499U);
    ASSERT_EQ(report.findings.size(), kKeptFindings);
    for (const Finding& finding : report.findings) {
        EXPECT_EQ(finding.path.text(), "a");
        ASSERT_NE(finding.line, 0U);
        EXPECT_EQ(finding.what, "the key \"a\" appears again (first at line 1)");
    }
}

TEST(Bounds, LibcameraLimitsHoldAtTheirEdge) {
    EXPECT_FALSE(YamlTree(objectOf(numberedKeys(kMaxEntries))).fault());
    ASSERT_TRUE(YamlTree(objectOf(numberedKeys(kMaxEntries + 1))).fault());
    EXPECT_EQ(YamlTree(objectOf(numberedKeys(kMaxEntries + 1))).fault()->kind, ReadFault::Kind::TooLong);
}

TEST(Bounds, EveryMemberOfALargeObjectIsInTheRepeatedKeyIndex) {
    // Objects past the linear search find keys through an index: the first
    // member, the last one before the index, and any other are all in it.
    for (const std::size_t repeat : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{30}}) {
        std::vector<std::string> keys = numberedKeys(40);
        keys.push_back("k" + std::to_string(repeat));
        const std::string text = objectOf(keys);
        const YamlTree tree(text);
        ASSERT_EQ(tree.repeatedKeys().size(), 1U) << "k" << repeat;
        EXPECT_EQ(tree.repeatedKeys()[0].path.text(), "k" + std::to_string(repeat));
    }
}

}  // namespace
}  // namespace tessaly
