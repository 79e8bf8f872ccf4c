// SPDX-License-Identifier: LGPL-2.1-or-later
// The codec and the vc4 conversion are members of the facade, whose
// constructor opens a bus. The exchange needs no bus for them.
#ifndef TESSALY_EXCHANGE_FACADE_WITHOUT_MODULE_HPP
#define TESSALY_EXCHANGE_FACADE_WITHOUT_MODULE_HPP

#include <memory>

#include "ovelin_tessaly.hpp"

namespace tessaly::exchange {

// A facade on a bus number that names no node; the library's line that says
// so is kept.
std::unique_ptr<Ovelin::OvelinUtils> facadeWithoutModule();

}  // namespace tessaly::exchange

#endif  // TESSALY_EXCHANGE_FACADE_WITHOUT_MODULE_HPP
