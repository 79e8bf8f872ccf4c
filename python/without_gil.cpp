// SPDX-License-Identifier: LGPL-2.1-or-later
#include "without_gil.hpp"

#include <unistd.h>

namespace tessaly::python {

bool interpreterFinalizing() {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing() != 0;
#else
    return _Py_IsFinalizing() != 0;
#endif
}

namespace {

// The thread holds nothing that another needs; the end of the process
// ends it.
[[noreturn]] void waitForTheEnd() {
    for (;;) {
        ::pause();
    }
}

}  // namespace

void takeGilBack(PyThreadState* state) {
    if (interpreterFinalizing()) {
        waitForTheEnd();
    }
    // Finalization may begin while the thread waits here for the GIL, and
    // CPython then ends it with pthread_exit, the GIL and its mutex let go.
    // That forced unwinding goes no further than this: above are the
    // caller's frames and pybind11's, which may be noexcept, and pybind11
    // catches it as abi::__forced_unwind&, a reference that the C++
    // runtime binds to no object. catch (...) takes it without a
    // reference; PyEval_RestoreThread throws nothing else.
    try {
        PyEval_RestoreThread(state);
    } catch (...) {
        waitForTheEnd();
    }
}

}  // namespace tessaly::python
