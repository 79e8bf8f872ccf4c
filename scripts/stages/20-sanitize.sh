# SPDX-License-Identifier: LGPL-2.1-or-later
# The whole test suite under AddressSanitizer (with leak detection) and
# UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
dir="$OVELIN_ROOT/build/ci-sanitize"
configure_and_build "$dir" -DCMAKE_BUILD_TYPE=Debug -DOVELIN_WERROR=ON -DOVELIN_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$dir" --output-on-failure -j "$OVELIN_JOBS"
