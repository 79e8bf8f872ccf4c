// SPDX-License-Identifier: LGPL-2.1-or-later
// compression and decompress: the blob bytes, the appends, every failure
// message, and what the reader accepts and rejects.
#include "ovelin_tessaly.hpp"

#include <zlib.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_hooks.hpp"
#include "test_data.hpp"

namespace {

using Bytes = std::vector<unsigned char>;
using test_support::testData;

constexpr std::size_t kDeflatePiece = 131072;
constexpr std::size_t kInflatePiece = 32768;
const std::string kPrefix = "Exception during zlib decompression: (";

// Every byte value, NUL and the bytes above 0x7F included, in a mix that
// deflate cannot shrink much.
std::string pseudoRandomText(std::size_t size) {
    std::mt19937 generator(20240613);
    std::string text(size, '\0');
    for (char& c : text) {
        c = static_cast<char>(generator() & 0xFF);
    }
    return text;
}

// A stream from zlib itself; windowBits 31 gives a gzip wrapper and -15 raw
// deflate data.
Bytes deflateWith(const std::string& text, int level, int windowBits,
                  const std::string& dictionary = "") {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    if (!dictionary.empty()) {
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size()));
    }
    Bytes blob(deflateBound(&stream, text.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = blob.data();
    stream.avail_out = static_cast<uInt>(blob.size());
    const int status = deflate(&stream, Z_FINISH);
    blob.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate did not finish");
    }
    return blob;
}

Bytes oneShotLevel9(const std::string& text) {
    uLongf size = compressBound(text.size());
    Bytes blob(size);
    if (compress2(blob.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(),
                  9) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    blob.resize(size);
    return blob;
}

Bytes concat(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class Codec : public ::testing::Test {
protected:
    // The codec needs no module: a bus that cannot exist leaves the facade
    // without a Device.
    Ovelin::OvelinUtils utils{-1};

    Bytes compress(const std::string& text) {
        Bytes out;
        EXPECT_EQ(utils.compression(text, out), Z_OK);
        return out;
    }

    // decompress on an exactly sized copy, so that a read past the end is
    // caught by AddressSanitizer.
    std::string inflated(const Bytes& blob) {
        Bytes exact(blob);
        return utils.decompress(exact.empty() ? nullptr : exact.data(),
                                static_cast<unsigned int>(exact.size()));
    }

    // The message of the exception that decompress throws, or a note that it
    // threw none.
    std::string failure(unsigned char* data, unsigned int length) {
        try {
            utils.decompress(data, length);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "(no exception)";
    }
    std::string failure(const Bytes& blob) {
        Bytes exact(blob);
        return failure(exact.empty() ? nullptr : exact.data(),
                       static_cast<unsigned int>(exact.size()));
    }
};

TEST_F(Codec, EmptyTextGivesTheEightByteStream) {
    EXPECT_EQ(compress(""), (Bytes{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST_F(Codec, CompressionEqualsOneShotLevel9) {
    // Blobs just under and just over one working buffer; longer ones below.
    const std::string texts[] = {"", "{}", testData("vc4-v2/imx477.json"),
                                 pseudoRandomText(kDeflatePiece - 100),
                                 pseudoRandomText(kDeflatePiece + 100)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(compress(text), oneShotLevel9(text));
    }
}

TEST_F(Codec, CompressionAppendsAfterWhatTheVectorHolds) {
    const std::string text = testData("legacy/imx219.json");
    const Bytes before = {0x00, 0xAA, 0x55};
    Bytes out = before;
    ASSERT_EQ(utils.compression(text, out), Z_OK);
    EXPECT_EQ(out, concat(before, oneShotLevel9(text)));
}

// A blob longer than the working buffer reaches the vector in whole pieces:
// apart from the working buffer itself, the call asks only for the vector's
// growth, never for less than a piece, and at most once per piece.
TEST_F(Codec, LargeBlobArrivesInWholePieces) {
    std::string text = pseudoRandomText(3 * kDeflatePiece + 5000);
    const Bytes expected = oneShotLevel9(text);
    ASSERT_GT(expected.size(), 3 * kDeflatePiece);
    Bytes out;

    AllocationLog log;
    const int status = utils.compression(std::move(text), out);
    const std::vector<std::size_t> sizes = log.stop();

    EXPECT_EQ(status, Z_OK);
    EXPECT_EQ(out, expected);
    const std::size_t pieces = (expected.size() + kDeflatePiece - 1) / kDeflatePiece;
    EXPECT_LE(sizes.size(), 1 + pieces);
    for (std::size_t size : sizes) {
        EXPECT_GE(size, kDeflatePiece);
    }
}

// Each direction works through one heap buffer of its own size; a text that
// fits one inflate piece needs nothing else from operator new.
TEST_F(Codec, WorkingBuffersHaveTheirSizes) {
    Bytes blob;
    AllocationLog deflateLog;
    ASSERT_EQ(utils.compression("{}", blob), Z_OK);
    const std::vector<std::size_t> deflateSizes = deflateLog.stop();
    ASSERT_FALSE(deflateSizes.empty());
    EXPECT_EQ(deflateSizes.front(), kDeflatePiece);

    AllocationLog inflateLog;
    const std::string text = utils.decompress(blob.data(), static_cast<unsigned int>(blob.size()));
    const std::vector<std::size_t> inflateSizes = inflateLog.stop();
    EXPECT_EQ(text, "{}");
    EXPECT_EQ(inflateSizes, std::vector<std::size_t>{kInflatePiece});
}

TEST_F(Codec, RoundTripKeepsEveryByte) {
    std::string everyByte;
    for (int round = 0; round < 3; ++round) {
        for (int value = 0; value < 256; ++value) {
            everyByte.push_back(static_cast<char>(value));
        }
    }
    const std::string texts[] = {"", everyByte, std::string(5, '\0'),
                                 testData("vc4-v2/imx219.json"),
                                 pseudoRandomText(5 * kInflatePiece + 17)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(inflated(compress(text)), text);
    }
}

// Any zlib stream with a window of up to 32 KiB and any level flag.
TEST_F(Codec, DecompressAcceptsEveryZlibWriter) {
    const std::string text = testData("vc4-v2/imx477.json");  // longer than one inflate piece
    ASSERT_GT(text.size(), kInflatePiece);
    const struct {
        int level;
        int windowBits;
    } writers[] = {{0, 15}, {1, 15}, {6, 15}, {9, 9}, {9, 12}, {9, 15}};
    for (const auto& writer : writers) {
        SCOPED_TRACE(::testing::Message() << "level " << writer.level << ", window bits "
                                          << writer.windowBits);
        EXPECT_EQ(inflated(deflateWith(text, writer.level, writer.windowBits)), text);
    }
}

// The download hands over up to 63 bytes past the stream's end.
TEST_F(Codec, BytesAfterTheStreamAreIgnored) {
    const std::string text = testData("legacy/ov5647.json");
    const Bytes blob = oneShotLevel9(text);
    const Bytes trailers[] = {Bytes(1, 0x00), Bytes(63, 0xFF), Bytes(63, 0x00),
                              oneShotLevel9("another stream")};
    for (const Bytes& trailer : trailers) {
        SCOPED_TRACE(trailer.size());
        EXPECT_EQ(inflated(concat(blob, trailer)), text);
    }
}

TEST_F(Codec, EveryCutOfABlobIsABufferError) {
    const Bytes blob = oneShotLevel9("{\"rpi.black_level\": {\"black_level\": 4096}}");
    for (std::size_t length = 0; length < blob.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(failure(Bytes(blob.begin(), blob.begin() + length)), kPrefix + "-5) ");
    }
    unsigned char first = blob.front();
    EXPECT_EQ(failure(&first, 0), kPrefix + "-5) ");
}

TEST_F(Codec, MalformedStreamsAreRejectedWithZlibsStatus) {
    const std::string text = "{\"rpi.dpc\": {\"strength\": 1}}";
    Bytes badCheck = oneShotLevel9(text);
    badCheck.back() ^= 0x01;
    Bytes badHeader = oneShotLevel9(text);
    badHeader[1] ^= 0x01;
    const Bytes raw = deflateWith(text, 9, -15);

    const struct {
        const char* name;
        Bytes blob;
        std::string message;
    } cases[] = {
        {"gzip", deflateWith(text, 9, 31), kPrefix + "-3) incorrect header check"},
        {"raw deflate", raw, kPrefix + "-3) incorrect header check"},
        {"plain JSON", Bytes(text.begin(), text.end()), kPrefix + "-3) incorrect header check"},
        {"header check", badHeader, kPrefix + "-3) incorrect header check"},
        {"Adler-32", badCheck, kPrefix + "-3) incorrect data check"},
        {"64 KiB window", {0x88, 0x1C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01},
         kPrefix + "-3) invalid window size"},
        {"preset dictionary", deflateWith(text, 9, 15, "rpi.dpc strength"), kPrefix + "2) "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.blob), c.message);
    }
}

// A large text is sized once from its blob instead of growing piece by piece:
// the call asks for its working buffer and the text, and at most once more.
TEST_F(Codec, LargeTextIsNotRegrownPieceByPiece) {
    const std::string file = testData("vc4-v2/imx477.json");
    std::string text;
    while (text.size() < 2000000) {
        text += file;
    }
    Bytes blob = oneShotLevel9(text);

    AllocationLog log;
    const std::string result =
        utils.decompress(blob.data(), static_cast<unsigned int>(blob.size()));
    const std::vector<std::size_t> sizes = log.stop();

    EXPECT_EQ(result, text);
    EXPECT_LE(sizes.size(), 3u);
}

}  // namespace
