// Compiles the public header on its own, first and alone: it must bring
// everything it needs and nothing heavy.
#include "ovelin_tessaly.hpp"

#include <type_traits>

#ifdef ZLIB_H
#error "the public header must not pull in zlib"
#endif
#ifdef BOOST_PROPERTY_TREE_PTREE_HPP_INCLUDED
#error "the public header must not pull in the full property tree"
#endif
#ifdef BOOST_PROPERTY_TREE_JSON_PARSER_HPP_INCLUDED
#error "the public header must not pull in the JSON parser"
#endif

static_assert(!std::is_copy_constructible<Ovelin::OvelinUtils>::value, "facade is not copyable");
static_assert(!std::is_copy_assignable<Ovelin::OvelinUtils>::value, "facade is not assignable");
static_assert(!std::is_default_constructible<Ovelin::OvelinUtils>::value, "facade needs a bus");
static_assert(sizeof(Ovelin::OvelinUtils) == sizeof(void*), "facade holds one pointer");
static_assert(sizeof(Ovelin::I2C_RW_STATE) == 12, "record layout");
static_assert(sizeof(Ovelin::Device) == sizeof(Ovelin::I2C_RW_STATE), "device holds one record");
static_assert(offsetof(Ovelin::I2C_RW_STATE, bus_handle) == 0, "record layout");
static_assert(offsetof(Ovelin::I2C_RW_STATE, chip_addr) == 4, "record layout");
static_assert(offsetof(Ovelin::I2C_RW_STATE, reg_addr) == 6, "record layout");
static_assert(offsetof(Ovelin::I2C_RW_STATE, reg_value) == 8, "record layout");

int main() { return 0; }
