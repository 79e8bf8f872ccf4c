/*
 * Writes messages to standard error, leaving standard output to other uses; hints are indented to
 * sit beneath the prefixed message.
 */
#include "report.hpp"

#include <cstdio>
#include <cstring>

namespace tessaly {

void say(const std::string& message) {
    std::fprintf(stderr, "tessaly: %s\n", message.c_str());
}

void sayHints(const std::vector<std::string>& hints) {
    for (const std::string& hint : hints) {
        std::fprintf(stderr, "  %s\n", hint.c_str());
    }
}

std::string errnoText(int error) {
    return std::strerror(error);
}

}  // namespace tessaly
