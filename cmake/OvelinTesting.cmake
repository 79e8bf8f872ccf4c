# SPDX-License-Identifier: LGPL-2.1-or-later
# ovelin_add_gtest(NAME SOURCES src... [LIBS lib...])
# Builds one GoogleTest program and registers it with CTest. When cross
# compiling, CTest runs it through CMAKE_CROSSCOMPILING_EMULATOR.
function(ovelin_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  ovelin_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "OVELIN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
