// SPDX-License-Identifier: LGPL-2.1-or-later
#include "text_arguments.hpp"

#include <cstdio>

#include "binding.hpp"

namespace tessaly::python {

namespace {

bool readBytes(pybind11::handle source, std::string& out) {
    if (!PyBytes_Check(source.ptr())) {
        return false;
    }
    out.assign(PyBytes_AS_STRING(source.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(source.ptr())));
    return true;
}

// The index of the first lone surrogate in `text`, a str.
Py_ssize_t firstSurrogate(PyObject* text) {
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    for (Py_ssize_t at = 0; at < length; ++at) {
        const Py_UCS4 c = PyUnicode_READ_CHAR(text, at);
        if (c >= 0xD800 && c <= 0xDFFF) {
            return at;
        }
    }
    return -1;
}

}  // namespace

bool readTuningText(pybind11::handle source, TuningText& out) {
    if (readBytes(source, out.bytes)) {
        return true;
    }
    if (!PyUnicode_Check(source.ptr())) {
        return false;
    }
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(source.ptr(), &size)) {
        out.bytes.assign(utf8, static_cast<std::size_t>(size));
        return true;
    }
    // UTF-8 has no form for a surrogate on its own: the str holds no text.
    PyErr_Clear();
    const Py_ssize_t at = firstSurrogate(source.ptr());
    char codePoint[sizeof "U+DFFF"];
    std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(PyUnicode_READ_CHAR(source.ptr(), at)));
    throw Failure(ErrorKind::Tuning,
                  "the text holds a lone surrogate, " + std::string(codePoint) + " at index " + std::to_string(at) +
                      ", which is no character: no file can hold it as UTF-8",
                  {"a str decoded with errors=\"surrogateescape\" keeps bytes that are not UTF-8 this way: pass "
                   "the bytes themselves, text.encode(\"utf-8\", \"surrogateescape\")"});
}

bool readLabel(pybind11::handle source, Label& out) {
    if (readBytes(source, out.bytes)) {
        return true;
    }
    if (!PyUnicode_Check(source.ptr())) {
        return false;
    }
    // The bytes of a path that Python decoded, else the surrogates' own
    // bytes; messages show those that are not UTF-8 as \xNN.
    for (const char* errors : {"surrogateescape", "surrogatepass"}) {
        if (PyObject* encoded = PyUnicode_AsEncodedString(source.ptr(), "utf-8", errors)) {
            const pybind11::object bytes = pybind11::reinterpret_steal<pybind11::object>(encoded);
            return readBytes(bytes, out.bytes);
        }
        PyErr_Clear();
    }
    return false;
}

}  // namespace tessaly::python
