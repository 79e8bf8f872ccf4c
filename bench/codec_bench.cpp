// SPDX-License-Identifier: LGPL-2.1-or-later
// The codec against zlib's one-shot calls on the same texts: compression
// against compress2 at level 9, decompress against uncompress into a buffer
// of the text's size.
#include <zlib.h>

#include <exception>
#include <memory>

#include "harness.hpp"
#include "ovelin_tessaly.hpp"
#include "texts.hpp"

namespace bench {

namespace {

// Registers timings of the codec and of zlib on each text, along with the rows that compare them.
// Each case first goes through an untimed round trip, whose result feeds the closing check; a case
// that throws there leaves an unavailable row and no timings. The timing bodies run later, inside
// Harness::run, so what they use must outlive registerCodec: the codec and the texts are static,
// the blobs are shared. Comparisons are added in separate loops at the end, which keeps the rows
// of one group together in the printed table.
constexpr double kCodecTarget = 1.03;
constexpr int kNoBus = -1;  // the codec needs no module
// The large text's blob spans more than one and a half of the compressor's
// 131,072-byte working buffers.
constexpr std::size_t kLargeBlobMin = 131072 + 65536;
// Must equal the name of a case below, or the noise timing and its row are left out.
const char* const kNoiseCase = "typical";
constexpr uInt kInflatePiece = 0x8000;  // decompress's working buffer

// The name becomes part of the benchmark names, so it must differ between cases; the description
// only shows in labels.
struct CodecCase {
    std::string name;
    std::string description;
    std::string text;
};

std::string sizes(const std::string& text, std::size_t blobSize) {
    return grouped(text.size()) + " -> " + bytes(blobSize);
}

}  // namespace

void registerCodec(Harness& harness) {
    // Static because the timing bodies use it after this function has returned.
    static Ovelin::OvelinUtils utils(kNoBus);
    // Filled completely before the loop below: the timing bodies keep references to the texts, and
    // a later push_back could move them.
    static std::vector<CodecCase> cases;
    const std::string typical = readFile(dataPath("vc4-v2/imx477.json"));
    cases.push_back({"small", "small ov9281_mono", readFile(dataPath("vc4-v2/ov9281_mono.json"))});
    cases.push_back({"typical", "typical imx477", typical});
    const std::string large = perturbedCopies(typical, kLargeBlobMin);
    cases.push_back(
        {"large", "large " + std::to_string(large.size() / typical.size()) + " x imx477 varied", large});

    std::size_t measured = 0;
    std::size_t sameBytes = 0;
    std::vector<std::pair<std::string, std::string>> rows;  // (case name, label)
    for (const CodecCase& c : cases) {
        const auto blob = std::make_shared<const std::vector<unsigned char>>(zlibCompress(c.text));
        const std::string label = c.description + " " + sizes(c.text, blob->size());
        const std::string& text = c.text;

        std::vector<unsigned char> ours;
        std::string back;
        try {
            utils.compression(text, ours);
            // Decompression gets zlib's blob rather than our own, so a fault in compression cannot
            // hide or cause one here.
            back = utils.decompress(const_cast<unsigned char*>(blob->data()),
                                    static_cast<unsigned>(blob->size()));
        } catch (const std::exception& error) {
            harness.unavailable("codec", label, error.what());
            // The case is not counted as measured, so the check below covers only cases that came
            // through.
            continue;
        }
        ++measured;
        sameBytes += ours == *blob && back == text ? 1 : 0;
        rows.emplace_back(c.name, label);

        harness.time("codec/compression/" + c.name, [&text] {
            std::vector<unsigned char> out;
            benchmark::DoNotOptimize(utils.compression(text, out));
            benchmark::DoNotOptimize(out.data());
        });
        harness.time("codec/compress2/" + c.name, [&text] {
            // In: the room in the buffer, out: the bytes written. It has to be set afresh in each
            // iteration.
            uLongf size = compressBound(text.size());
            std::unique_ptr<Bytef[]> out(new Bytef[size]);
            benchmark::DoNotOptimize(
                compress2(out.get(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9));
            benchmark::DoNotOptimize(out.get());
        });
        harness.time("codec/decompress/" + c.name, [blob] {
            std::string out = utils.decompress(const_cast<unsigned char*>(blob->data()),
                                               static_cast<unsigned>(blob->size()));
            benchmark::DoNotOptimize(out.data());
        });
        const std::size_t textSize = text.size();
        const auto uncompressBlob = [blob, textSize] {
            // uncompress is told the exact size of the text beforehand and writes it in one go.
            uLongf size = textSize;
            std::unique_ptr<Bytef[]> out(new Bytef[size]);
            benchmark::DoNotOptimize(uncompress(out.get(), &size, blob->data(), blob->size()));
            benchmark::DoNotOptimize(out.get());
        };
        harness.time("codec/uncompress/" + c.name, uncompressBlob);
        // What zlib alone costs when it fills 32 KiB at a time, as decompress
        // must: after each call it copies what it produced into its window.
        harness.time("codec/inflate-pieces/" + c.name, [blob, textSize] {
            // The spare piece gives the last calls full room. A text of 100,000 bytes is written
            // from 0, 32,768, 65,536 and 98,304; the last call may use up to 131,072, within the
            // 132,768 allocated.
            std::unique_ptr<Bytef[]> out(new Bytef[textSize + kInflatePiece]);
            // The zeroed fields make zlib use its default allocator.
            z_stream stream{};
            inflateInit(&stream);
            stream.next_in = const_cast<Bytef*>(blob->data());
            stream.avail_in = static_cast<uInt>(blob->size());
            int status = Z_OK;
            // Z_STREAM_END ends the loop, and so does an error.
            while (status == Z_OK) {
                stream.next_out = out.get() + stream.total_out;
                stream.avail_out = kInflatePiece;
                status = inflate(&stream, Z_NO_FLUSH);
            }
            inflateEnd(&stream);
            benchmark::DoNotOptimize(out.get());
        });
        if (c.name == kNoiseCase) {
            harness.time("codec/uncompress-again/" + c.name, uncompressBlob);
        }
    }
    for (const auto& [name, label] : rows) {
        harness.compare("compression", label + " vs compress2", "codec/compression/" + name,
                        "codec/compress2/" + name, kCodecTarget);
    }
    for (const auto& [name, label] : rows) {
        harness.compare("decompress", label + " vs uncompress", "codec/decompress/" + name,
                        "codec/uncompress/" + name, kCodecTarget);
    }
    for (const auto& [name, label] : rows) {
        harness.compare("bound", label + ": zlib in 32 KiB pieces vs uncompress",
                        "codec/inflate-pieces/" + name, "codec/uncompress/" + name);
    }
    // The same call timed twice under two names: how far apart the machine
    // puts two equal figures.
    for (const auto& [name, label] : rows) {
        if (name == kNoiseCase) {
            harness.compare("noise", label + ": uncompress vs itself", "codec/uncompress-again/" + name,
                            "codec/uncompress/" + name);
        }
    }
    // With nothing measured the row would compare "0 of 0" with itself and say ok.
    if (measured > 0) {
        harness.check("codec", "blobs equal compress2's, texts come back whole",
                      std::to_string(sameBytes) + " of " + std::to_string(measured),
                      std::to_string(measured) + " of " + std::to_string(measured));
    }
}

}  // namespace bench
