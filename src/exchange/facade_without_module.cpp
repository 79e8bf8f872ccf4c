// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/exchange/facade_without_module.hpp"

#include "src/exchange/library_lines.hpp"

namespace tessaly::exchange {

// Makes the facade while a LibraryLines lives, so what its constructor prints stays off standard
// output.
std::unique_ptr<Ovelin::OvelinUtils> facadeWithoutModule() {
    const LibraryLines quiet;
    return std::make_unique<Ovelin::OvelinUtils>(-1);
}

}  // namespace tessaly::exchange
