# SPDX-License-Identifier: LGPL-2.1-or-later
"""The tuning file of a Raspberry Pi camera module, for libcamera and Picamera2.

The functions and classes are those of the extension tessaly._tessaly; its
documentation is help(tessaly), and docs/python.md in the source tree.
"""
from ._tessaly import *  # noqa: F401,F403
from ._tessaly import __all__, __doc__, __version__  # noqa: F401
