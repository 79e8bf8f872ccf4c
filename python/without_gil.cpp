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

void takeGilBack(PyThreadState* state) {
    if (interpreterFinalizing()) {
        // The thread holds nothing that another needs; the end of the
        // process ends it.
        for (;;) {
            ::pause();
        }
    }
    // Should finalization begin just now, CPython ends the thread here;
    // the unwinding passes only through frames that let it.
    PyEval_RestoreThread(state);
}

}  // namespace tessaly::python
