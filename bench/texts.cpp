// SPDX-License-Identifier: LGPL-2.1-or-later
#include "texts.hpp"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace bench {

std::vector<unsigned char> zlibCompress(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::vector<unsigned char> blob(size);
    if (compress2(blob.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    blob.resize(size);
    return blob;
}

std::string perturbDigits(const std::string& text, uint32_t seed) {
    std::string result = text;
    bool inNumber = false;
    for (char& c : result) {
        const bool digit = c >= '0' && c <= '9';
        if (digit) {
            seed = seed * 1664525u + 1013904223u;  // a 32-bit linear congruential step
            const unsigned draw = seed >> 16;
            c = static_cast<char>(inNumber ? '0' + draw % 10 : '1' + draw % 9);
        }
        inNumber = digit || c == '.';
    }
    return result;
}

std::string perturbedCopies(const std::string& text, std::size_t minBlobSize) {
    // Copies with different digits compress alike, so one copy's blob size
    // tells how many are needed; the loop confirms it.
    const std::size_t perCopy = zlibCompress(perturbDigits(text, 1)).size();
    std::size_t copies = minBlobSize / perCopy + 1;
    for (;;) {
        std::string result = "[";
        for (std::size_t i = 0; i < copies; ++i) {
            result += (i == 0 ? "" : ",") + perturbDigits(text, static_cast<uint32_t>(i + 1));
        }
        result += "]";
        if (zlibCompress(result).size() > minBlobSize) {
            return result;
        }
        ++copies;
    }
}

std::string textWithBlobSize(const std::string& text, std::size_t blobSize) {
    const std::string source = perturbedCopies(text, blobSize + blobSize / 4);
    // The blob grows with the prefix, though not strictly: find the shortest
    // prefix whose blob reaches the size, then look around it for a hit.
    std::size_t low = 0;
    std::size_t high = source.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (zlibCompress(source.substr(0, middle)).size() < blobSize) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (std::size_t offset = 0; offset < 4096; ++offset) {
        for (std::size_t length : {low + offset, low - std::min(low, offset)}) {
            std::string prefix = source.substr(0, length);
            if (zlibCompress(prefix).size() == blobSize) {
                return prefix;
            }
        }
    }
    throw std::runtime_error("no text gives a blob of the wanted size");
}

}  // namespace bench
