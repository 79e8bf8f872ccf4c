// SPDX-License-Identifier: LGPL-2.1-or-later
// Public interface of libovelin_tessaly: access to the tuning file that a
// camera module's controller stores, and conversions between the layouts of
// the tuning format.
//
// This header is self-contained and light: it needs the standard library and
// Boost's property-tree forward declarations only.
#ifndef OVELIN_TESSALY_HPP
#define OVELIN_TESSALY_HPP

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

// The library is built with hidden visibility; what carries this macro is its
// public interface. Consumers see it too, so that a program compiled with
// hidden visibility still refers to these names through the dynamic linker.
#define OVELIN_TESSALY_API __attribute__((visibility("default")))

namespace Ovelin {

// The parameters and the result of one exchange with the module.
struct I2C_RW_STATE {
    int32_t bus_handle;  // descriptor of the open bus node; 0 while closed
    uint16_t chip_addr;  // 7-bit target address; 0x0C once the bus is open
    uint16_t reg_addr;   // register number of the exchange
    uint32_t reg_value;  // value written, or value read on success
};

// Registers of the module's controller.
constexpr uint16_t VERSION_REG = 0x0101;
constexpr uint16_t DEVICE_ID_REG = 0x0103;
constexpr uint16_t INFO_INDEX_REG = 0x0605;
constexpr uint16_t INFO_VALUE_REG = 0x0606;
constexpr uint16_t TUNING_DATA_REG = 0x0615;
constexpr uint16_t UPDATE_FLAG_REG = 0x0616;
constexpr uint16_t CHECKSUM_REG = 0x0617;
constexpr uint16_t TUNING_SIZE_REG = 0x0618;
constexpr uint16_t READ_START_REG = 0x0619;

// The link to the module's controller on one I2C bus. Owns the bus
// descriptor and closes it on destruction.
class OVELIN_TESSALY_API Device {
public:
    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Opens "/dev/i2c-<bus>"; 1 when open, 0 when the opening failed.
    int init(int bus);

    // Transfer primitives: 0 on success, -1 on failure.
    int i2c_write_data(I2C_RW_STATE* state, unsigned char* data, unsigned short length);
    int i2c_read_data(I2C_RW_STATE* state, unsigned char* buffer, unsigned short length);
    int i2c_read_reg(I2C_RW_STATE* state, unsigned char* buffer, unsigned short length);
    int write32(I2C_RW_STATE* state);
    int read32(I2C_RW_STATE* state);

    // Register queries.
    int probe();
    int get_version();
    int get_info(unsigned int index);

    // The stored tuning blob: download, checksum and upload.
    std::vector<unsigned char> get_tuning_data();
    int calcCheckSum(unsigned char* data, int length);
    int set_tuning_data(unsigned char* data, unsigned int length);

    I2C_RW_STATE rw_state;
};

// One camera module on one I2C bus, and the tuning conversions.
class OVELIN_TESSALY_API OvelinUtils {
public:
    explicit OvelinUtils(int bus);
    ~OvelinUtils();
    OvelinUtils(const OvelinUtils&) = delete;
    OvelinUtils& operator=(const OvelinUtils&) = delete;

    int readInfo(unsigned int index);
    int getVersion();
    std::string readJson();
    int writeJson(std::string text);

    int compression(std::string text, std::vector<unsigned char>& out);
    std::string decompress(unsigned char* data, unsigned int length);

    int convert(std::string& text);
    static int convertPISP(std::string& text);

private:
    std::unique_ptr<Device> device_;
};

}  // namespace Ovelin

// Resamples an inW x inH grid (row-major) to outW x outH by bilinear
// interpolation and appends the values, row by row, to `out`.
OVELIN_TESSALY_API void resampleTable(boost::property_tree::ptree& out, int outW, int outH,
                                      const double* in, int inW, int inH);

// The built-in tuning template for the pisp target, as JSON text.
OVELIN_TESSALY_API extern std::string json_template;

#endif  // OVELIN_TESSALY_HPP
