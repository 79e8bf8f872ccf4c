/*
 * Defines resampleTable and both conversions to throw std::logic_error whatever their arguments;
 * resample_table.cpp and pisp_conversion.cpp define some of the same functions, so they cannot be
 * linked together with it.
 */
#include "ovelin_tessaly.hpp"

#include <stdexcept>

#include <boost/property_tree/ptree.hpp>

void resampleTable(boost::property_tree::ptree&, int, int, const double*, int, int) {
    throw std::logic_error("resampleTable: not built yet");
}

namespace Ovelin {

int OvelinUtils::convert(std::string&) { throw std::logic_error("convert: not built yet"); }

int OvelinUtils::convertPISP(std::string&) { throw std::logic_error("convertPISP: not built yet"); }

}  // namespace Ovelin
