// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Lux::read (lux.cpp): the block of "rpi.lux".
#include <initializer_list>

#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

// libcamera divides by the references and checks none of them.
void positiveReferences(const Scope& scope) {
    // The references are judged one by one, so a bad one does not hide the next. A number of 0 or
    // below is reported here, while a value that does not read as a number is left to the Required
    // rows of kLux.
    for (const char* key : {"reference_shutter_speed", "reference_gain", "reference_Y", "reference_lux"}) {
        const Reading reference = readAs(Reader::Number, scope.holder[key]);
        if (reference.ok && reference.number <= 0) {
            scope.fault(Reaction::Loads, key, scope.holder[key], shownValue(scope.holder[key]) + " is not above 0",
                        "libcamera does not check it, and the lux it estimates is infinite or negative; give the "
                        "value measured for the reference picture");
        }
    }
}

// The four required references are the keys that positiveReferences also names. Keep both lists in
// step: a reference added here alone would be read but not tested for being above 0.
const Table kLux = {
    value("reference_shutter_speed", Reader::Number, Style::Required, "give the reference exposure time in microseconds"),
    value("reference_gain", Reader::Number, Style::Required, "give the reference gain"),
    value("reference_Y", Reader::Number, Style::Required, "give the reference Y"),
    value("reference_lux", Reader::Number, Style::Required, "give the reference lux"),
    number("reference_aperture"),
    named(positiveReferences),
};

}  // namespace

TESSALY_REGISTER_RULES(lux, "rpi.lux", kLux);

}  // namespace tessaly
