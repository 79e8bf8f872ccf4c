// SPDX-License-Identifier: LGPL-2.1-or-later
// Where a conversion stopped: the path, from the top of the text that it was
// given, of the value that it could not read. The path travels in the
// exception that the conversion throws, as Boost's error information beside
// the exception's own type and message, which stay what callers catch. The
// checking library reads it to name the member at fault. Internal: shared
// with the checking library, not part of the public interface.
#ifndef OVELIN_TUNING_CONVERSION_PLACE_HPP
#define OVELIN_TUNING_CONVERSION_PLACE_HPP

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <boost/exception/exception.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/exception/info.hpp>

namespace Ovelin {
namespace tuning {

// One step of a path: the member `key` of an object, or the element `index`
// of a list.
struct PlaceStep {
    std::string key;
    std::size_t index = 0;
    bool isElement = false;

    static PlaceStep member(std::string key) { return PlaceStep{std::move(key), 0, false}; }
    static PlaceStep element(std::size_t index) { return PlaceStep{std::string(), index, true}; }
};

using Place = std::vector<PlaceStep>;

struct ConversionPlaceTag;
using ConversionPlace = boost::error_info<ConversionPlaceTag, Place>;

// Puts `steps` in front of the place that `error` carries, or gives it that
// place when it carries none.
inline void prependPlace(boost::exception& error, std::initializer_list<PlaceStep> steps) {
    if (Place* place = boost::get_error_info<ConversionPlace>(error)) {
        place->insert(place->begin(), steps);
    } else {
        error << ConversionPlace(Place(steps));
    }
}

// Runs `step`; whatever it throws through Boost carries `steps` in front of
// its place.
template <typename Step>
void atPlace(std::initializer_list<PlaceStep> steps, Step&& step) {
    try {
        step();
    } catch (boost::exception& error) {
        prependPlace(error, steps);
        throw;
    }
}

// The place that `error` carries, or nullptr.
template <typename Error>
const Place* placeOf(const Error& error) {
    const auto* withInfo = dynamic_cast<const boost::exception*>(&error);
    return withInfo != nullptr ? boost::get_error_info<ConversionPlace>(*withInfo) : nullptr;
}

}  // namespace tuning
}  // namespace Ovelin

#endif  // OVELIN_TUNING_CONVERSION_PLACE_HPP
