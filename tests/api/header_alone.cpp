// SPDX-License-Identifier: LGPL-2.1-or-later
// Compiles the public header on its own, first and alone: it must bring
// everything it needs and nothing heavy.
#include "ovelin_tessaly.hpp"

#ifdef ZLIB_H
#error "the public header must not pull in zlib"
#endif
#ifdef BOOST_PROPERTY_TREE_PTREE_HPP_INCLUDED
#error "the public header must not pull in the full property tree"
#endif
#ifdef BOOST_PROPERTY_TREE_JSON_PARSER_HPP_INCLUDED
#error "the public header must not pull in the JSON parser"
#endif

// The layout of the exported types is checked in tests/platform/abi_layout_test.cpp.
int main() { return 0; }
