# Helpers shared by the project's scripts. Source it; do not run it.

OVELIN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OVELIN_JOBS=${OVELIN_JOBS:-$(nproc)}

say() { printf '\n==> %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# ensure_packages PKG...: installs the Debian packages that are missing.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  say "installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

ensure_build_deps() {
  ensure_packages cmake make g++ pkg-config libboost-dev zlib1g-dev libgtest-dev jq help2man
}

# configure_and_build DIR [CMAKE_ARGS...]
configure_and_build() {
  local dir=$1; shift
  cmake -S "$OVELIN_ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$OVELIN_JOBS"
}

ensure_bench_deps() {
  ensure_build_deps
  ensure_packages libbenchmark-dev
}
