# SPDX-License-Identifier: LGPL-2.1-or-later
# Native build with warnings as errors, and the whole test suite.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
dir="$OVELIN_ROOT/build/ci-native"
configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVELIN_WERROR=ON
ctest --test-dir "$dir" --output-on-failure -j "$OVELIN_JOBS"
