# SPDX-License-Identifier: LGPL-2.1-or-later
# ovelin_find_python(): finds Debian's Python 3, /usr/bin/python3 (the
# interpreter that Picamera2 runs under; a python3 that comes first on PATH
# may be another), its development files and pybind11, for the Python module
# (python/) and the benchmark that embeds the interpreter (bench/). A cross
# build takes the target's development files (libpython3-dev:ARCH, whose
# TRIPLET-python3.X-config lies in /usr/bin) and sets PYTHON_MODULE_EXTENSION
# to the target's suffix, which pybind11 then gives the extension. Sets
# OVELIN_PYTHON_FOUND. A macro: the imported targets and variables belong
# to the folder that calls it.
macro(ovelin_find_python)
  if(NOT DEFINED Python3_EXECUTABLE)
    set(Python3_EXECUTABLE /usr/bin/python3)
  endif()
  set(Python3_ROOT_DIR /usr)
  find_package(Python3 COMPONENTS Interpreter Development QUIET)
  if(Python3_FOUND AND CMAKE_CROSSCOMPILING)
    # The build host's interpreter would give its own suffix: the target's
    # python3-config gives the target's (.cpython-311-aarch64-linux-gnu.so).
    find_program(OVELIN_PYTHON_CONFIG
      NAMES "${CMAKE_LIBRARY_ARCHITECTURE}-python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}-config"
      PATHS /usr/bin NO_DEFAULT_PATH)
    if(OVELIN_PYTHON_CONFIG)
      execute_process(COMMAND "${OVELIN_PYTHON_CONFIG}" --extension-suffix
        OUTPUT_VARIABLE PYTHON_MODULE_EXTENSION OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
  endif()
  if(Python3_FOUND)
    find_package(pybind11 CONFIG QUIET)
  endif()
  if(Python3_FOUND AND pybind11_FOUND AND (PYTHON_MODULE_EXTENSION OR NOT CMAKE_CROSSCOMPILING))
    set(OVELIN_PYTHON_FOUND TRUE)
  else()
    set(OVELIN_PYTHON_FOUND FALSE)
  endif()
endmacro()
