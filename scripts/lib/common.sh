# SPDX-License-Identifier: LGPL-2.1-or-later
# Helpers shared by the project's scripts. Source it; do not run it.

OVELIN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OVELIN_JOBS=${OVELIN_JOBS:-$(nproc)}

say() { printf '\n==> %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# as_root COMMAND...: runs the command as root, through sudo unless this is root.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt_get ARGS...: apt-get as root, without questions (sudo's env_reset would
# drop DEBIAN_FRONTEND set before it, so env sets it after sudo), waiting
# for another apt or dpkg process to let go of its lock instead of failing.
apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# ensure_packages PKG...: installs the Debian packages that are missing.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# ensure_architecture ARCH: lets dpkg and apt-get install packages of the
# Debian architecture ARCH beside the machine's own (multiarch). This changes
# the machine's dpkg configuration, and says so.
ensure_architecture() {
  [ "$1" = "$(dpkg --print-architecture)" ] && return 0
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  say "adding the $1 architecture to this machine's dpkg (dpkg --add-architecture $1), for $1 libraries"
  as_root dpkg --add-architecture "$1"
}

# The Debian packages that each kind of build needs, one list each:
# build_deps for the library, the tool and the emulator; python_deps for the
# Python module besides; test_deps for the test suite besides (GoogleTest,
# jq, Python with pytest (and mypy for the stub) for the documents' checks and the Python module's
# tests, doxygen for the API reference, a headless Chromium that renders
# the page of `tessaly show` in tests/show/browser_test.py); bench_deps for
# the benchmarks (Google Benchmark, and the browser that opens that page).
build_deps=(cmake make g++ pkg-config libboost-dev zlib1g-dev libyaml-dev help2man)
python_deps=(pybind11-dev python3-dev)
test_deps=(libgtest-dev jq python3 doxygen python3-pytest mypy chromium-headless-shell)
bench_deps=(libbenchmark-dev chromium-headless-shell)
ensure_build_deps() { ensure_packages "${build_deps[@]}"; }
ensure_python_deps() { ensure_build_deps; ensure_packages "${python_deps[@]}"; }
ensure_test_deps() { ensure_python_deps; ensure_packages "${test_deps[@]}"; }
ensure_bench_deps() { ensure_python_deps; ensure_packages "${bench_deps[@]}"; }

# CPack's Debian generator finds the programs with file and takes their
# dependencies from dpkg-shlibdeps (dpkg-dev); lintian judges the packages.
packaging_deps=(dpkg-dev file lintian)
ensure_packaging_deps() { ensure_packages "${packaging_deps[@]}"; }

# configure_and_build DIR [CMAKE_ARGS...]
configure_and_build() {
  local dir=$1; shift
  cmake -S "$OVELIN_ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$OVELIN_JOBS"
}

# project_version BUILD_DIR: the project's version, as the build's CMake
# configuration has it.
project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$1/CMakeCache.txt"
}
