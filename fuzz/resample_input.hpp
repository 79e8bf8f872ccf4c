// SPDX-License-Identifier: LGPL-2.1-or-later
// The input format of the resampleTable fuzz target, shared with the seed
// maker: four bytes of dimensions, then the grid's doubles in host byte order.
//   byte 0: output width  (value % 66) - 1, so -1 .. 64
//   byte 1: output height (value % 66) - 1, so -1 .. 64
//   byte 2: input width   (value % 64) + 1, so  1 .. 64
//   byte 3: input height  (value % 64) + 1, so  1 .. 64
// Grid values missing at the end of the data are zero.
#ifndef OVELIN_FUZZ_RESAMPLE_INPUT_HPP
#define OVELIN_FUZZ_RESAMPLE_INPUT_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct ResampleInput {
    int outW = 0;
    int outH = 0;
    int inW = 1;
    int inH = 1;
    std::vector<double> grid;
};

inline bool decodeResampleInput(const uint8_t* data, std::size_t size, ResampleInput& input) {
    if (size < 4) {
        return false;
    }
    input.outW = data[0] % 66 - 1;
    input.outH = data[1] % 66 - 1;
    input.inW = data[2] % 64 + 1;
    input.inH = data[3] % 64 + 1;
    input.grid.assign(static_cast<std::size_t>(input.inW) * static_cast<std::size_t>(input.inH), 0.0);
    const std::size_t available = (size - 4) / sizeof(double);
    const std::size_t count = available < input.grid.size() ? available : input.grid.size();
    std::memcpy(input.grid.data(), data + 4, count * sizeof(double));
    return true;
}

inline std::vector<uint8_t> encodeResampleInput(int outW, int outH, int inW, int inH,
                                                const std::vector<double>& grid) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(outW + 1), static_cast<uint8_t>(outH + 1),
                                  static_cast<uint8_t>(inW - 1), static_cast<uint8_t>(inH - 1)};
    const auto* values = reinterpret_cast<const uint8_t*>(grid.data());
    bytes.insert(bytes.end(), values, values + grid.size() * sizeof(double));
    return bytes;
}

#endif  // OVELIN_FUZZ_RESAMPLE_INPUT_HPP
