// SPDX-License-Identifier: LGPL-2.1-or-later
// Sizes, layout and value semantics of the exported types, in one place.
// Programs compiled against the header must agree with the library on each
// target: the exchange record is the same 12 bytes on 32-bit and 64-bit, the
// facade is one pointer wide.
#include "ovelin_tessaly.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>
#include <vector>

namespace {

using Ovelin::Device;
using Ovelin::I2C_RW_STATE;
using Ovelin::OvelinUtils;

TEST(AbiLayout, ExchangeRecordHasTheSameLayoutOnEveryTarget) {
    EXPECT_TRUE(std::is_standard_layout_v<I2C_RW_STATE>);
    EXPECT_TRUE(std::is_trivially_copyable_v<I2C_RW_STATE>);
    EXPECT_EQ(sizeof(I2C_RW_STATE), 12u);
    EXPECT_EQ(alignof(I2C_RW_STATE), 4u);
    EXPECT_EQ(offsetof(I2C_RW_STATE, bus_handle), 0u);
    EXPECT_EQ(offsetof(I2C_RW_STATE, chip_addr), 4u);
    EXPECT_EQ(offsetof(I2C_RW_STATE, reg_addr), 6u);
    EXPECT_EQ(offsetof(I2C_RW_STATE, reg_value), 8u);
}

TEST(AbiLayout, DeviceIsItsExchangeRecordAlone) {
    EXPECT_FALSE(std::is_copy_constructible_v<Device>);
    EXPECT_FALSE(std::is_copy_assignable_v<Device>);
    EXPECT_TRUE(std::is_standard_layout_v<Device>);
    EXPECT_FALSE(std::is_polymorphic_v<Device>);
    EXPECT_EQ(sizeof(Device), 12u);
    EXPECT_EQ(alignof(Device), 4u);
    EXPECT_EQ(offsetof(Device, rw_state), 0u);
}

TEST(AbiLayout, FacadeIsOneOwningPointer) {
    EXPECT_FALSE(std::is_copy_constructible_v<OvelinUtils>);
    EXPECT_FALSE(std::is_copy_assignable_v<OvelinUtils>);
    EXPECT_FALSE(std::is_default_constructible_v<OvelinUtils>);
    EXPECT_FALSE(std::is_polymorphic_v<OvelinUtils>);
    EXPECT_EQ(sizeof(OvelinUtils), sizeof(void*));
    EXPECT_EQ(alignof(OvelinUtils), alignof(void*));
#if defined(__arm__)
    EXPECT_EQ(sizeof(OvelinUtils), 4u);
#elif defined(__x86_64__) || defined(__aarch64__)
    EXPECT_EQ(sizeof(OvelinUtils), 8u);
#endif
}

// The largest download, 2,147,483,584 bytes, is a vector that the standard
// library can describe on a 32-bit target too; one byte-block more is not.
TEST(AbiLayout, LargestDownloadFitsAByteVector) {
    const std::size_t largest = 0x7FFFFFC0;
    EXPECT_GE(std::vector<unsigned char>().max_size(), largest);
#if defined(__arm__)
    EXPECT_LT(std::vector<unsigned char>().max_size(), largest + 64);
#endif
}

}  // namespace
