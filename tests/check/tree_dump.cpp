// SPDX-License-Identifier: LGPL-2.1-or-later
// The tree that the checking library reads from a file, one node a line, in
// the form of libcamera's own dump (PATH=TEXT, PATH=<list N>, PATH=<dict N>,
// PATH=<empty>), so that its digest can be held to the digest of
// libcamera's. With --typed, the file's typed text instead.
//
//   tree_dump [--typed] FILE
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "src/check/document.hpp"
#include "src/check/typed_text.hpp"

namespace {

void dump(const tessaly::Node& node, const std::string& path) {
    if (node.isScalar()) {
        std::cout << path << "=" << node.text << "\n";
    } else if (node.isEmpty()) {
        std::cout << path << "=<empty>\n";
    } else if (node.isList()) {
        std::cout << path << "=<list " << node.children.size() << ">\n";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            dump(node.children[i], path + "[" + std::to_string(i) + "]");
        }
    } else {
        std::cout << path << "=<dict " << node.children.size() << ">\n";
        for (const tessaly::Node& child : node.children) {
            dump(child, path + "/" + std::string(child.key));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool typed = argc == 3 && std::string(argv[1]) == "--typed";
    if (argc != (typed ? 3 : 2)) {
        std::cerr << "usage: tree_dump [--typed] FILE\n";
        return 2;
    }
    std::ifstream file(argv[argc - 1], std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) {
        std::cerr << "tree_dump: cannot read " << argv[argc - 1] << "\n";
        return 2;
    }
    const tessaly::Document document(text.str());
    if (typed) {
        std::cout << tessaly::typedText(document);
        return 0;
    }
    if (document.tree().fault() || !document.tree().repeatedKeys().empty()) {
        std::cout << "FAIL parse " << argv[argc - 1] << "\n";
        return 1;
    }
    dump(document.tree().root(), "");
    return 0;
}
