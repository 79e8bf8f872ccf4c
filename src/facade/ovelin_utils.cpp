// SPDX-License-Identifier: LGPL-2.1-or-later
// The facade: construction on a bus, the presence gate, and the module
// operations built on it.
#include "ovelin_tessaly.hpp"

namespace Ovelin {

namespace {

// Every module operation starts here: a Device must be held and the module
// must answer its identity. Nothing is cached between calls.
bool modulePresent(const std::unique_ptr<Device>& device) {
    return device && device->probe() == 1;
}

}  // namespace

OvelinUtils::OvelinUtils(int bus) : device_(new Device()) {
    if (device_->init(bus) == 0) {
        device_.reset();
    }
}

OvelinUtils::~OvelinUtils() = default;

int OvelinUtils::readInfo(unsigned int index) {
    if (!modulePresent(device_)) {
        return -1;
    }
    return device_->get_info(index);
}

int OvelinUtils::getVersion() {
    if (!modulePresent(device_)) {
        return -2;
    }
    return device_->get_version();
}

std::string OvelinUtils::readJson() {
    if (!modulePresent(device_)) {
        return {};
    }
    std::vector<unsigned char> blob = device_->get_tuning_data();
    if (blob.empty()) {
        return {};
    }
    return decompress(blob.data(), static_cast<unsigned int>(blob.size()));
}

int OvelinUtils::writeJson(std::string text) {
    if (!modulePresent(device_)) {
        return -1;
    }
    std::vector<unsigned char> blob;
    if (compression(std::move(text), blob) != 0) {
        return -1;
    }
    return device_->set_tuning_data(blob.data(), static_cast<unsigned int>(blob.size()));
}

}  // namespace Ovelin
