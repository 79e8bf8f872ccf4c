// SPDX-License-Identifier: LGPL-2.1-or-later
// The codec and the vc4 conversion are members of the facade, whose
// constructor opens a bus. The tool needs no bus for them.
#ifndef TESSALY_FACADE_WITHOUT_MODULE_HPP
#define TESSALY_FACADE_WITHOUT_MODULE_HPP

#include <memory>

#include "ovelin_tessaly.hpp"

namespace tessaly {

// A facade on a bus number that names no node; the library's line that says
// so is kept off the screen.
std::unique_ptr<Ovelin::OvelinUtils> facadeWithoutModule();

}  // namespace tessaly

#endif  // TESSALY_FACADE_WITHOUT_MODULE_HPP
