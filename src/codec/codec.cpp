#include "ovelin_tessaly.hpp"

#include <stdexcept>

namespace Ovelin {

int OvelinUtils::compression(std::string, std::vector<unsigned char>&) {
    throw std::logic_error("compression: not built yet");
}

std::string OvelinUtils::decompress(unsigned char*, unsigned int) {
    throw std::logic_error("decompress: not built yet");
}

}  // namespace Ovelin
