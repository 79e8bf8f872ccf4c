# SPDX-License-Identifier: LGPL-2.1-or-later
# Native build with warnings as errors, the API reference (doxygen, where
# any warning, an undocumented public name among them, is an error), and the
# whole test suite.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
dir="$OVELIN_ROOT/build/ci-native"
configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVELIN_WERROR=ON
command -v doxygen >/dev/null || die "doxygen makes the API reference: install it (apt-get install doxygen)"
say "the API reference, warnings as errors"
cmake --build "$dir" --target docs
ctest --test-dir "$dir" --output-on-failure -j "$OVELIN_JOBS"
