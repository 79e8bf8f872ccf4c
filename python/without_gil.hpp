// SPDX-License-Identifier: LGPL-2.1-or-later
// Work done with the GIL released, for the calls that take long, so that
// other Python threads run meanwhile.
//
// pybind11's gil_scoped_release takes the GIL back in its destructor. In a
// daemon thread whose work ends while the interpreter finalizes, taking the
// GIL makes CPython end the thread with pthread_exit, whose unwinding may
// not leave a noexcept destructor: the process ends with "terminate called
// without an active exception". withoutGil takes the GIL back in plain
// code instead, and a thread that finds the interpreter finalizing does not
// ask for it: it waits for the process to end, as it would have waited for
// the GIL.
#ifndef TESSALY_PYTHON_WITHOUT_GIL_HPP
#define TESSALY_PYTHON_WITHOUT_GIL_HPP

#include <pybind11/pybind11.h>

#include <type_traits>

namespace tessaly::python {

// Whether the interpreter finalizes: a thread may then take the GIL no more.
bool interpreterFinalizing();

// Takes the GIL back for `state`, which PyEval_SaveThread gave; never
// returns once the interpreter finalizes.
void takeGilBack(PyThreadState* state);

// The result of `work()`, run with the GIL released; what it throws is
// thrown once the GIL is back.
template <typename Work>
auto withoutGil(Work&& work) -> decltype(work()) {
    PyThreadState* const state = PyEval_SaveThread();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            takeGilBack(state);
        } else {
            auto result = work();
            takeGilBack(state);
            return result;
        }
    } catch (...) {
        takeGilBack(state);
        throw;
    }
}

}  // namespace tessaly::python

#endif  // TESSALY_PYTHON_WITHOUT_GIL_HPP
