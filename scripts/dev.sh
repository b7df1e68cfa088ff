#!/usr/bin/env bash
# Sets a Debian 12 machine up for Plumvera, builds it, and then either starts the program or runs
# every test. Run as root (or with sudo available): packages are installed only when missing.
#   scripts/dev.sh run     build and start the program (it needs a display)
#   scripts/dev.sh test    build and run every test
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${PLUMVERA_BUILD_DIR:-$here/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

packages=(
  cmake ninja-build g++ pkg-config
  libopencv-dev
  qt6-base-dev fonts-liberation
  libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix
  xvfb xauth xdotool imagemagick
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local missing=()
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
  cmake --build "$build_dir" --parallel "$jobs"
}

run_program() {
  exec "$build_dir/src/app/plumvera"
}

run_tests() {
  cd "$build_dir"
  ctest --output-on-failure --parallel "$jobs"
}

case "${1:-}" in
  run)
    install_missing_packages
    build
    run_program
    ;;
  test)
    install_missing_packages
    build
    run_tests
    ;;
  *)
    echo "usage: scripts/dev.sh run|test" >&2
    exit 2
    ;;
esac
