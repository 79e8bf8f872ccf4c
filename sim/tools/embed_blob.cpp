// SPDX-License-Identifier: LGPL-2.1-or-later
// Build-time generator: compresses a tuning file with zlib at level 9 and
// writes a C++ source that holds the stream as the emulator's default blob.
//   ovelin_sim_embed INPUT OUTPUT
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    uLongf length = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> blob(length);
    if (compress2(blob.data(), &length, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        std::fprintf(stderr, "%s: compression failed\n", argv[0]);
        return 1;
    }
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output << "// Generated at build time: the default tuning file, compressed with zlib\n"
              "// at level 9. Do not edit.\n"
              "#include <cstddef>\n\n"
              "namespace ovelin_sim::generated {\n\n"
              "extern const unsigned char kDefaultBlob[] = {";
    char hex[8];
    for (uLongf i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "0x%02x,", blob[i]);
        output << (i % 12 == 0 ? "\n    " : " ") << hex;
    }
    output << "\n};\nextern const std::size_t kDefaultBlobSize = sizeof kDefaultBlob;\n\n"
              "}  // namespace ovelin_sim::generated\n";
    output.close();
    if (!output) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
