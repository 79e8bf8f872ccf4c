// SPDX-License-Identifier: LGPL-2.1-or-later
/// @file
/// Public interface of libovelin_tessaly: access to the tuning file that a
/// camera module's controller stores, and conversions between the layouts of
/// the tuning format.
///
/// This header is self-contained and light: it needs the standard library and
/// Boost's property-tree forward declarations only.
///
/// **Results.** The module operations report by result values, given with
/// each function below; none of them throws for a failed exchange. Data that
/// does not inflate, and a tuning text that does not parse, are reported by
/// exceptions.
///
/// **Diagnostics.** Every line the library prints goes to standard output,
/// never to standard error: one line per event, starting with the name of the
/// printing operation in square brackets, e.g. `[get_tuning_data] Read
/// failed`. The facade (OvelinUtils::readInfo, OvelinUtils::getVersion,
/// OvelinUtils::readJson, OvelinUtils::writeJson), the codec and the
/// conversions print nothing of their own; their failures show as result
/// values or exceptions, after the lines of the Device operations they used.
/// When an address selection fails, its line (`[read32] Failed to set I2C
/// address`) comes before the line of the operation that used it.
///
/// The layouts of tuning files (legacy, vc4, pisp) and the other words used
/// here are explained in the project's README.md.
#ifndef OVELIN_TESSALY_HPP
#define OVELIN_TESSALY_HPP

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

/// Marks the library's public interface. The library is built with hidden
/// visibility; what carries this macro is its public interface. Consumers see
/// it too, so that a program compiled with hidden visibility still refers to
/// these names through the dynamic linker.
#define OVELIN_TESSALY_API __attribute__((visibility("default")))

/// The library's names, but for resampleTable() and #json_template.
namespace Ovelin {

/// The parameters and the result of one exchange with the module. Every
/// Device operation reads the bus, the address and the register from it and
/// leaves the value it read in it.
struct I2C_RW_STATE {
    int32_t bus_handle;  ///< Descriptor of the open bus node; 0 while closed.
    uint16_t chip_addr;  ///< 7-bit target address; 0x0C once the bus is open.
    uint16_t reg_addr;   ///< Register number of the exchange.
    uint32_t reg_value;  ///< Value written, or value read on success.
};

/// @name Registers of the module's controller
/// Register numbers and values travel most significant byte first.
/// @{

/// The version word: a 32-bit number that names the module's firmware, such
/// as 0x00010006.
constexpr uint16_t VERSION_REG = 0x0101;
/// The identity word: 0x30 for the camera module.
constexpr uint16_t DEVICE_ID_REG = 0x0103;
/// Takes the index of the info word that INFO_VALUE_REG gives next.
constexpr uint16_t INFO_INDEX_REG = 0x0605;
/// The info word of the index last written to INFO_INDEX_REG.
constexpr uint16_t INFO_VALUE_REG = 0x0606;
/// The tuning data window: the stored blob block by block during a
/// download, the frames of the new blob during an update.
constexpr uint16_t TUNING_DATA_REG = 0x0615;
/// Opens an update when written; gives the update's status when read.
constexpr uint16_t UPDATE_FLAG_REG = 0x0616;
/// Takes the checksum of the blob of an update (see Device::calcCheckSum()).
constexpr uint16_t CHECKSUM_REG = 0x0617;
/// The size of the stored blob in bytes; 0xFFFFFFFF when nothing is stored.
constexpr uint16_t TUNING_SIZE_REG = 0x0618;
/// Starts the download of the stored blob from its first byte when written.
constexpr uint16_t READ_START_REG = 0x0619;

/// @}

/// The link to the module's controller on one I2C bus. Owns the bus
/// descriptor and closes it on destruction.
///
/// Every transfer first selects the address in #rw_state with the forcing
/// form of the request, so the library talks to the module even while a
/// kernel driver has claimed its address. A closed Device fails every
/// transfer without asking the kernel.
class OVELIN_TESSALY_API Device {
public:
    /// A closed Device: every member of #rw_state is 0.
    Device();
    /// Closes the bus, if one is open.
    ~Device();
    /// Not copyable: a Device owns its descriptor.
    Device(const Device&) = delete;
    /// Not copyable: a Device owns its descriptor.
    Device& operator=(const Device&) = delete;

    /// Opens "/dev/i2c-<bus>" for reading and writing, and sets the address
    /// to the module's, 0x0C.
    ///
    /// A Device that holds an open bus closes it first; if the new opening
    /// fails, the Device is closed. A node that `open` returns on descriptor
    /// 0 (in a process that closed its standard input) is moved to a
    /// descriptor of 3 or above, because a handle of 0 marks a closed
    /// Device; a closed Device never hands descriptor 0 to the kernel.
    /// @return 1 when open, 0 when the opening failed (`[init] File does not
    ///         exist.` or `[init] Permission denied.` name the usual causes).
    int init(int bus);

    /// @name Transfer primitives
    /// Each selects the address `state->chip_addr` on `state->bus_handle`
    /// first (a failure prints `[NAME] Failed to set I2C address`). Each
    /// returns 0 on success and -1 on failure: a transfer succeeds when the
    /// kernel reports every one of its messages done, a plain write when
    /// every byte was written.
    /// @{

    /// Sends `length` bytes of `data` in one write message.
    int i2c_write_data(I2C_RW_STATE* state, unsigned char* data, unsigned short length);
    /// Reads `length` bytes into `buffer` in one read message.
    int i2c_read_data(I2C_RW_STATE* state, unsigned char* buffer, unsigned short length);
    /// Reads `length` bytes of register `state->reg_addr` into `buffer`: the
    /// register number, then the read, in one combined transfer.
    int i2c_read_reg(I2C_RW_STATE* state, unsigned char* buffer, unsigned short length);
    /// Writes `state->reg_value` to register `state->reg_addr` in one plain
    /// write of six bytes (`[write32] Failed to write register` when it
    /// fails).
    int write32(I2C_RW_STATE* state);
    /// Reads the 32-bit value of register `state->reg_addr` into
    /// `state->reg_value`, which a failure leaves as it was.
    int read32(I2C_RW_STATE* state);

    /// @}

    /// @name Register queries
    /// @{

    /// Asks for the identity word.
    /// @return 1 when the module answers with its identity (0x30), 0 when
    ///         the read fails or another device answers.
    int probe();
    /// Reads the version word.
    /// @return the version word, or -2 when the read failed (`[get_version]
    ///         Read failed`).
    int get_version();
    /// Reads the info word of `index`: writes the index, then reads the word.
    /// @return the info word, or -1 when the write or the read failed
    ///         (`[get_info] Write failed`, `[get_info] Read failed`).
    int get_info(unsigned int index);

    /// @}

    /// @name The stored tuning blob
    /// @{

    /// Downloads the stored blob: reads the size the module announces,
    /// starts the read-out, and reads 64-byte blocks with a pause of 3 ms
    /// after each. The announced size is rounded up to whole blocks; what
    /// follows the blob in its last block is the module's filler.
    ///
    /// On a failed block it prints `[get_tuning_data] Read failed, Length:
    /// N`, where N is the number of bytes that had arrived before it (64
    /// times the failed block's index; 0 means the first block failed), and
    /// reads nothing after it. Compare N with the announced size to see how
    /// far the read-out got.
    /// @return the blocks read, or an empty vector when nothing is stored
    ///         (`[get_tuning_data] Failed to get data: empty.`) or an
    ///         exchange failed.
    /// @throws std::length_error when the announced size is above
    ///         2,147,483,584 bytes (64 times a signed 32-bit block count),
    ///         before the read-out starts, on every platform alike.
    std::vector<unsigned char> get_tuning_data();
    /// The checksum of an update: the complement of the sum of the `length`
    /// bytes at `data`, as a 32-bit word.
    int calcCheckSum(unsigned char* data, int length);
    /// Stores a new blob of `length` bytes: opens the update (a pause of 1 s
    /// follows), writes the checksum (0.1 s), sends the blob in frames of 16
    /// bytes, 10 ms apart, and a last frame with the rest (possibly none)
    /// that ends the update; then waits 5 s and polls the module's verdict,
    /// up to twice.
    ///
    /// Each stage prints its line: `[set_tuning_data] Write update flag.`,
    /// `Write checksum.`, `All data has been sent.`, `Updating...`, then the
    /// verdict. `[set_tuning_data] flag: -1`, after `[set_tuning_data] Read
    /// update flag failed, ret: -1`, means that poll read no status at all;
    /// any other number after `flag:` is the status the module reported (1,
    /// for example: the update is still in progress).
    /// @return 0 when the module reports the blob stored; -1 when a write
    ///         failed, the module refused the blob (checksum mismatch or too
    ///         large, each with the detail value it gives) or gave no verdict
    ///         in time.
    int set_tuning_data(unsigned char* data, unsigned int length);

    /// @}

    /// The bus, the address and the last exchange (see I2C_RW_STATE).
    I2C_RW_STATE rw_state;
};

/// One camera module on one I2C bus, and the tuning conversions.
///
/// Every module operation first asks for the module's identity
/// (Device::probe()) and fails, with the result given below, when no module
/// answers or the bus could not be opened. Nothing is cached between calls.
class OVELIN_TESSALY_API OvelinUtils {
public:
    /// Opens "/dev/i2c-<bus>" (see Device::init()). When that fails, the
    /// object holds no Device and every module operation fails.
    explicit OvelinUtils(int bus);
    /// Closes the bus.
    ~OvelinUtils();
    /// Not copyable: the object owns its Device.
    OvelinUtils(const OvelinUtils&) = delete;
    /// Not copyable: the object owns its Device.
    OvelinUtils& operator=(const OvelinUtils&) = delete;

    /// The module's info word of `index` (Device::get_info()).
    /// @return the info word, or -1 when no module answers or the exchange
    ///         failed.
    int readInfo(unsigned int index);
    /// The module's version word (Device::get_version()).
    /// @return the version word, or -2 when no module answers or the read
    ///         failed.
    int getVersion();
    /// The tuning file that the module stores: downloads its blob
    /// (Device::get_tuning_data()) and inflates it (decompress()).
    /// @return the JSON text, or an empty string when no module answers,
    ///         nothing is stored or the download failed.
    /// @throws std::runtime_error when the stored data do not inflate;
    ///         std::length_error as Device::get_tuning_data() throws it.
    std::string readJson();
    /// Stores `text` on the module: compresses it (compression()) and uploads
    /// the blob (Device::set_tuning_data()), about half a minute for a pisp
    /// file. The text is stored as it is; nothing checks that it is JSON.
    /// @return 0 when the module reports it stored, -1 when no module
    ///         answers, the compression failed or the update failed.
    int writeJson(std::string text);

    /// Compresses `text` into one zlib stream at level 9, appended to `out`.
    /// @return 0 (`Z_OK`) on success, or zlib's status when it failed.
    int compression(std::string text, std::vector<unsigned char>& out);
    /// Inflates the zlib stream in the `length` bytes at `data`; bytes after
    /// the stream's end are ignored.
    /// @return the text.
    /// @throws std::runtime_error when zlib cannot start, or the bytes do not
    ///         inflate to the end of one stream (with zlib's status and
    ///         message).
    std::string decompress(unsigned char* data, unsigned int length);

    /// @name Tuning conversions
    /// Both parse the text with Boost.PropertyTree's JSON reader, write and
    /// read numbers with a decimal point, not a comma, whatever the
    /// program's global locale, and replace the caller's string only on
    /// success. The output is compact JSON in which every value is a string, as
    /// Boost.PropertyTree writes it. A text whose arrays and objects nest
    /// deeper than 512 levels is refused with `json_parser_error` before the
    /// JSON reader runs, so that a malformed file cannot exhaust the stack;
    /// other malformed input raises Boost.PropertyTree's
    /// `json_parser_error`, `ptree_bad_path` or `ptree_bad_data`.
    /// @{

    /// Turns a legacy tuning text into a vc4 one: version 2, target
    /// `"bcm2835"`, and each top-level member of the input as an entry of
    /// `"algorithms"`, in order.
    /// @return 0 when it converted the text, 1 when it left it alone (empty,
    ///         or a top-level `"version"` already).
    int convert(std::string& text);
    /// Turns a vc4 tuning text into a pisp one: resamples the lens-shading
    /// (ALSC) tables from 16 x 12 to 32 x 32, takes the metering modes of the
    /// exposure and gain control ("rpi.agc", in every channel of the
    /// multi-channel layout too) and the "rpi.dpc" and "rpi.denoise" blocks
    /// from #json_template, and leaves out "rpi.sdn".
    /// @return 0 when it converted the text, 1 when it left it alone (empty,
    ///         or the target `"pisp"` already).
    static int convertPISP(std::string& text);

    /// @}

private:
    std::unique_ptr<Device> device_;
};

}  // namespace Ovelin

/// Resamples an inW x inH grid (row-major) to outW x outH by bilinear
/// interpolation and appends the values, row by row, to `out`: one child
/// with an empty key each, holding the value as text with 17 significant
/// digits, the same on every target. Appends nothing when `outW` or `outH`
/// is below 1.
/// @throws std::invalid_argument when `in` is null or the input grid has no
///         row or no column.
OVELIN_TESSALY_API void resampleTable(boost::property_tree::ptree& out, int outW, int outH,
                                      const double* in, int inW, int inH);

/// The built-in tuning template for the pisp target, as JSON text.
/// Ovelin::OvelinUtils::convertPISP() parses it afresh at each call. It is
/// made at build time from the project's `src/tuning/pisp_template.json`.
OVELIN_TESSALY_API extern std::string json_template;

#endif  // OVELIN_TESSALY_HPP
