// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/facade_without_module.hpp"

#include "cli/status_line.hpp"
#include "module/library_output.hpp"

namespace tessaly {

std::unique_ptr<Ovelin::OvelinUtils> facadeWithoutModule() {
    StatusLine quiet;
    // `quiet` comes first because `library` keeps a reference to it; both outlive the constructor
    // call in the return statement below.
    LibraryOutput library(quiet, {}, LibraryOutput::Lines::Hidden);
    return std::make_unique<Ovelin::OvelinUtils>(-1);
}

}  // namespace tessaly
