# SPDX-License-Identifier: LGPL-2.1-or-later
# Smoke run of the fuzz targets: each runs for a short bounded time, about a
# minute in all, starting from the seeds made from tests/data.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
OVELIN_FUZZ_DIR="$OVELIN_ROOT/build/ci-fuzz" OVELIN_FUZZ_QUIET=1 \
  "$OVELIN_ROOT/scripts/fuzz" -t "${OVELIN_FUZZ_SECONDS:-14}"
