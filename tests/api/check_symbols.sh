#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Checks the dynamic symbol table of the shared library: only names of the
# public interface may be defined there, and every public member must be.
set -euo pipefail
lib="$1"
nm_tool="${NM:-nm}"
symbols=$("$nm_tool" -D --defined-only -C "$lib" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }')

status=0
while IFS= read -r sym; do
  case "$sym" in
    Ovelin::*|"typeinfo for Ovelin::"*|"typeinfo name for Ovelin::"*|"vtable for Ovelin::"*) ;;
    "resampleTable("*|json_template|"json_template[abi:cxx11]") ;;
    "") ;;
    *) echo "unexpected exported symbol: $sym"; status=1 ;;
  esac
done <<< "$symbols"

for want in \
  'Ovelin::Device::Device()' 'Ovelin::Device::~Device()' 'Ovelin::Device::init(int)' \
  'Ovelin::Device::i2c_write_data(Ovelin::I2C_RW_STATE*, unsigned char*, unsigned short)' \
  'Ovelin::Device::i2c_read_data(Ovelin::I2C_RW_STATE*, unsigned char*, unsigned short)' \
  'Ovelin::Device::i2c_read_reg(Ovelin::I2C_RW_STATE*, unsigned char*, unsigned short)' \
  'Ovelin::Device::write32(Ovelin::I2C_RW_STATE*)' 'Ovelin::Device::read32(Ovelin::I2C_RW_STATE*)' \
  'Ovelin::Device::probe()' 'Ovelin::Device::get_version()' 'Ovelin::Device::get_info(unsigned int)' \
  'Ovelin::Device::get_tuning_data()' 'Ovelin::Device::calcCheckSum(unsigned char*, int)' \
  'Ovelin::Device::set_tuning_data(unsigned char*, unsigned int)' \
  'Ovelin::OvelinUtils::OvelinUtils(int)' 'Ovelin::OvelinUtils::~OvelinUtils()' \
  'Ovelin::OvelinUtils::readInfo(unsigned int)' 'Ovelin::OvelinUtils::getVersion()' \
  'Ovelin::OvelinUtils::readJson[abi:cxx11]()' \
  'Ovelin::OvelinUtils::writeJson(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >)' \
  'Ovelin::OvelinUtils::compression(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >, std::vector<unsigned char, std::allocator<unsigned char> >&)' \
  'Ovelin::OvelinUtils::decompress[abi:cxx11](unsigned char*, unsigned int)' \
  'Ovelin::OvelinUtils::convert(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >&)' \
  'Ovelin::OvelinUtils::convertPISP(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >&)' \
  'json_template[abi:cxx11]' \
  'resampleTable(boost::property_tree::basic_ptree<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >, std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >, std::less<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > > >&, int, int, double const*, int, int)'
do
  grep -qxF -- "$want" <<< "$symbols" || { echo "missing exported symbol: $want"; status=1; }
done
exit $status
