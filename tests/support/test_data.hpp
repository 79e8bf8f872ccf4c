// SPDX-License-Identifier: LGPL-2.1-or-later
// The files of tests/data, found through OVELIN_TEST_DATA, which CTest sets
// for every test program.
#ifndef OVELIN_TESTS_SUPPORT_TEST_DATA_HPP
#define OVELIN_TESTS_SUPPORT_TEST_DATA_HPP

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace test_support {

// A file of tests/data, whole, by its path below that folder.
inline std::string testData(const std::string& relative) {
    const char* root = std::getenv("OVELIN_TEST_DATA");
    if (root == nullptr) {
        throw std::runtime_error("OVELIN_TEST_DATA is not set");
    }
    std::ifstream file(std::string(root) + "/" + relative, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open test data " + relative);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace test_support

#endif  // OVELIN_TESTS_SUPPORT_TEST_DATA_HPP
