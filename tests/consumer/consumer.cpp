// SPDX-License-Identifier: LGPL-2.1-or-later
// A program built against an installed libovelin_tessaly: it links, finds
// the library at run time, and the public interface answers.
#include <ovelin_tessaly.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "consumer: %s\n", what);
    }
    return ok;
}

}  // namespace

int main() {
    bool ok = check(json_template.find("\"rpi.dpc\"") != std::string::npos, "the template lacks rpi.dpc");

    // No such bus node: every module operation fails by its result value.
    Ovelin::OvelinUtils noModule(-1);
    ok &= check(noModule.getVersion() == -2, "getVersion without a module");
    ok &= check(noModule.readJson().empty(), "readJson without a module");

    std::string text = "{\"rpi.black_level\":{\"black_level\":4096}}";
    ok &= check(noModule.convert(text) == 0, "convert did not convert");
    ok &= check(text == "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":"
                        "[{\"rpi.black_level\":{\"black_level\":\"4096\"}}]}\n",
                "convert gave another text");

    std::vector<unsigned char> blob;
    ok &= check(noModule.compression(text, blob) == 0, "compression failed");
    ok &= check(noModule.decompress(blob.data(), static_cast<unsigned>(blob.size())) == text,
                "decompress did not give the text back");

    if (ok) {
        std::puts("consumer: the installed library works");
    }
    return ok ? 0 : 1;
}
