// SPDX-License-Identifier: LGPL-2.1-or-later
// Texts and blobs that the benchmarks share: real tuning files, texts made
// from them, and zlib's own one-shot compression for reference.
#ifndef OVELIN_BENCH_TEXTS_HPP
#define OVELIN_BENCH_TEXTS_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// zlib's one-shot compress2 at level 9.
std::vector<unsigned char> zlibCompress(const std::string& text);

// A copy of `text` whose digits are replaced by pseudo-random ones (a digit
// that starts a number never becomes 0, so JSON stays JSON). The same seed
// gives the same text.
std::string perturbDigits(const std::string& text, uint32_t seed);

// A JSON array of perturbed copies of `text`, as many as it takes for its
// level-9 blob to exceed `minBlobSize` bytes.
std::string perturbedCopies(const std::string& text, std::size_t minBlobSize);

// A prefix of perturbed copies of `text` whose level-9 blob is exactly
// `blobSize` bytes long.
std::string textWithBlobSize(const std::string& text, std::size_t blobSize);

}  // namespace bench

#endif  // OVELIN_BENCH_TEXTS_HPP
