# SPDX-License-Identifier: LGPL-2.1-or-later
# Cross build for armhf (32-bit ARM, hard-float) with every object of the build
# for ARMv6; the whole test suite under qemu-user, and the armhf Debian
# packages (scripts/lib/cross.sh). Adds armhf to the machine's dpkg
# architectures if it is not there yet.
set -euo pipefail
source "$(dirname "$0")/../lib/cross.sh"
cross_stage armhf
