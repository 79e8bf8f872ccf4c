// SPDX-License-Identifier: LGPL-2.1-or-later
// Fuzzes decompress with arbitrary blobs. A blob either inflates, and then
// compressing the text and inflating that gives the text back, or it is
// refused with one of the two runtime_error messages of the codec.
#include "ovelin_tessaly.hpp"

#include "fuzz_check.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Ovelin::OvelinUtils utils(-1);
    // decompress takes a non-const pointer; give it a copy of its own.
    std::vector<unsigned char> blob(data, data + size);
    std::string text;
    try {
        text = utils.decompress(blob.data(), static_cast<unsigned int>(blob.size()));
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        FUZZ_CHECK(startsWith(message, "Exception during zlib decompression: (") ||
                   message == "inflateInit failed while decompressing.");
        FUZZ_CHECK(std::vector<unsigned char>(data, data + size) == blob);
        return 0;
    }
    FUZZ_CHECK(std::vector<unsigned char>(data, data + size) == blob);

    std::vector<unsigned char> again;
    FUZZ_CHECK(utils.compression(text, again) == 0);
    FUZZ_CHECK(again.size() >= 8 && again[0] == 0x78 && again[1] == 0xDA);
    FUZZ_CHECK(utils.decompress(again.data(), static_cast<unsigned int>(again.size())) == text);
    return 0;
}
