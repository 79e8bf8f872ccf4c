// SPDX-License-Identifier: LGPL-2.1-or-later
// How the functions take their texts from Python: a tuning text as str or
// bytes, and a name or a target as str. The type casters below give them
// their names in the signatures that help() shows, and turn a str that
// UTF-8 cannot encode into an exception that says so, where pybind11's own
// would only say that the arguments do not match.
#ifndef TESSALY_PYTHON_TEXT_ARGUMENTS_HPP
#define TESSALY_PYTHON_TEXT_ARGUMENTS_HPP

#include <pybind11/pybind11.h>

#include <string>

namespace tessaly::python {

// A tuning text: the UTF-8 of a str, or bytes as they are.
struct TuningText {
    std::string bytes;
};

// A name that messages show, or a pipeline's name: the UTF-8 of a str, or
// bytes as they are. A str that holds lone surrogates, as Python decodes
// the bytes of a path that are not UTF-8, gives those bytes back.
struct Label {
    std::string bytes;
};

// Each reads `source` into `out` and returns true; false for an object of
// another type. A str with a lone surrogate is a TuningError for a text.
bool readTuningText(pybind11::handle source, TuningText& out);
bool readLabel(pybind11::handle source, Label& out);

}  // namespace tessaly::python

namespace pybind11::detail {

template <>
struct type_caster<tessaly::python::TuningText> {
    PYBIND11_TYPE_CASTER(tessaly::python::TuningText, const_name("str | bytes"));
    bool load(handle source, bool /*convert*/) { return tessaly::python::readTuningText(source, value); }
};

template <>
struct type_caster<tessaly::python::Label> {
    PYBIND11_TYPE_CASTER(tessaly::python::Label, const_name("str"));
    bool load(handle source, bool /*convert*/) { return tessaly::python::readLabel(source, value); }
};

}  // namespace pybind11::detail

#endif  // TESSALY_PYTHON_TEXT_ARGUMENTS_HPP
