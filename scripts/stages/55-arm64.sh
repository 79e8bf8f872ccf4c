# SPDX-License-Identifier: LGPL-2.1-or-later
# Cross build for arm64 (64-bit ARM); the whole test suite under qemu-user,
# and the arm64 Debian packages (scripts/lib/cross.sh). Adds arm64 to the
# machine's dpkg architectures if it is not there yet.
set -euo pipefail
source "$(dirname "$0")/../lib/cross.sh"
cross_stage arm64
