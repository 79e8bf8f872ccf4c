// SPDX-License-Identifier: LGPL-2.1-or-later
// The extension module tessaly._tessaly, which the package tessaly
// re-exports: the camera module's tuning file for Python programs.
#include "binding.hpp"
#include "signal_watch.hpp"

#ifndef TESSALY_VERSION
#error "TESSALY_VERSION names the project's version"
#endif

PYBIND11_MODULE(_tessaly, module) {
    namespace python = tessaly::python;
    module.doc() =
        "The tuning file that a Raspberry Pi camera module keeps in its controller, for libcamera and Picamera2.\n\n"
        "    from picamera2 import Picamera2\n"
        "    import tessaly\n"
        "    picam2 = Picamera2(tuning=tessaly.export())\n\n"
        "export() reads the module's tuning file, converts it to this board's pipeline and checks it. Module "
        "reads and stores it; convert(), convert_pisp(), check() and diff() work on texts. Every failure raises a "
        "subclass of tessaly.Error.";
    module.attr("__version__") = TESSALY_VERSION;
    python::defineErrors(module);
    python::defineTuning(module);
    python::defineModule(module);
    python::defineExitWait(module);
    // The classes belong to the package that users import (those made with
    // packageClass do already).
    module.attr("Module").attr("__module__") = "tessaly";
    pybind11::list names;
    for (const char* name : {"Module", "export", "convert", "convert_pisp", "check", "diff", "show", "board",
                             "resample_table", "TEMPLATE", "Finding", "Report", "Diff", "Change", "Table", "Board",
                             "Error", "BusError", "NoModuleError", "TransferError", "BusyError", "UpdateError", "VerifyError",
                             "StoredDataError", "TuningError", "TuningWarning"}) {
        names.append(name);
    }
    module.attr("__all__") = names;
}
