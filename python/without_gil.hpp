// SPDX-License-Identifier: LGPL-2.1-or-later
// Work done with the GIL released, for the calls that take long, so that
// other Python threads run meanwhile.
//
// pybind11's gil_scoped_release takes the GIL back in its destructor. In a
// daemon thread whose work ends while the interpreter finalizes, taking the
// GIL makes CPython end the thread with pthread_exit, whose unwinding may
// not leave a noexcept destructor: the process ends with "terminate called
// without an active exception". withoutGil takes the GIL back in plain
// code instead, and a thread that finds the interpreter finalizing, before
// it asks for the GIL or while it waits for it, goes no further: it waits
// for the process to end, as it would have waited for the GIL.
#ifndef TESSALY_PYTHON_WITHOUT_GIL_HPP
#define TESSALY_PYTHON_WITHOUT_GIL_HPP

#include <pybind11/pybind11.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tessaly::python {

// Whether the interpreter finalizes: a thread may then take the GIL no more.
bool interpreterFinalizing();

// Takes the GIL back for `state`, which PyEval_SaveThread gave; never
// returns once the interpreter finalizes. Not to be called in a catch
// handler: the unwinding that CPython starts in a thread that it ends is
// caught here, and the C++ runtime cannot catch it while it holds another
// caught exception.
void takeGilBack(PyThreadState* state);

namespace detail {

// Runs `work`, and gives what it throws. An unwinding that is no C++
// exception, such as a thread's cancellation, goes on.
template <typename Work>
std::exception_ptr thrownBy(Work&& work) {
    try {
        work();
    } catch (...) {
        std::exception_ptr thrown = std::current_exception();
        if (!thrown) {
            throw;
        }
        return thrown;
    }
    return nullptr;
}

// Takes the GIL back, then throws `thrown`, if anything.
inline void comeBack(PyThreadState* state, const std::exception_ptr& thrown) {
    takeGilBack(state);
    if (thrown) {
        std::rethrow_exception(thrown);
    }
}

}  // namespace detail

// The result of `work()`, run with the GIL released; what it throws is
// thrown once the GIL is back. The GIL is taken back outside the handler
// that caught the exception (see takeGilBack).
template <typename Work>
auto withoutGil(Work&& work) -> decltype(work()) {
    using Result = decltype(work());
    PyThreadState* const state = PyEval_SaveThread();
    if constexpr (std::is_void_v<Result>) {
        detail::comeBack(state, detail::thrownBy(work));
    } else {
        std::optional<Result> result;
        detail::comeBack(state, detail::thrownBy([&] { result.emplace(work()); }));
        return std::move(*result);
    }
}

}  // namespace tessaly::python

#endif  // TESSALY_PYTHON_WITHOUT_GIL_HPP
