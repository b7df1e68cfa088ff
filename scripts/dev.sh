#!/usr/bin/env bash
# Sets a Debian 12 machine up for Plumvera, builds it, and then either starts the program or runs
# every test. Run as root (or with sudo available): packages are installed only when missing.
#   scripts/dev.sh run     build and start the program (it needs a display)
#   scripts/dev.sh test    build and run every test
#   scripts/dev.sh deb     build the Debian package plumvera_<version>_amd64.deb in build-deb/
#   scripts/dev.sh windows build the Windows package (a ZIP and an installer, cross-built with
#                          MinGW-w64) and run its tests under Wine; the first run builds the
#                          libraries it needs
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${PLUMVERA_BUILD_DIR:-$here/build}"
windows_build_dir="${PLUMVERA_WINDOWS_BUILD_DIR:-$here/build-windows}"
sanitizer_build_dir="$here/build-asan"
package_build_dir="$here/build-deb"
fuzz_build_dir="$here/build-fuzz"
fuzz_seconds="${PLUMVERA_FUZZ_SECONDS:-60}"
jobs="$(nproc 2>/dev/null || echo 2)"

packages=(
  cmake ninja-build g++ pkg-config
  libopencv-dev libjpeg-dev libtiff-dev libwebp-dev libheif-dev
  qt6-base-dev qt6-translations-l10n fonts-liberation
  libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix
  xvfb xauth xdotool imagemagick potrace libjpeg-turbo-progs time librsvg2-bin
  clang libclang-rt-14-dev clang-format
  dpkg-dev fakeroot help2man lintian desktop-file-utils appstream
)
# The Windows package: Wine to run it, nasm and Debian's source tools to build its libraries, NSIS
# to make its installer.
windows_packages=(wine wine64 nasm dpkg-dev unzip x11-utils nsis)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local missing=()
  for package in "$@"; do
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
  exec "$build_dir/src/plumvera"
}

# Runs ctest in a build folder, keeping its output to count the tests at the end.
ctest_in() {
  (cd "$1" && ctest --output-on-failure --parallel "$jobs" 2>&1 | tee ctest-output.log)
}

ctest_count() { sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$1/ctest-output.log" | tail -n 1; }

run_tests() {
  ctest_in "$build_dir"
}

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer. Clang keeps both in
# one runtime, so their reports can be pointed past the decoders' silenced standard error.
run_sanitized_tests() {
  cmake -S "$here" -B "$sanitizer_build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLUMVERA_SANITIZE=ON -DPLUMVERA_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=ON
  cmake --build "$sanitizer_build_dir" --parallel "$jobs"
  # At exit LeakSanitizer's tracer reads every block of dynamic thread-local storage it recorded
  # from __tls_get_addr; with this glibc the main thread's record sometimes holds one that is not
  # a block (LSAN_OPTIONS=log_threads=1 shows "DTLS 19 at 0x0000000035f2-0x0001000046f4"), and the
  # tracer crashes on it after the tests passed, in about one run in three of a widget test that
  # traces a photo. Unrecorded, the stacks, static storage and heap are still searched: the whole
  # suite passes every time and reports the same leaks, none.
  local -x LSAN_OPTIONS="intercept_tls_get_addr=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  if ! ctest_in "$sanitizer_build_dir"; then
    # Should LeakSanitizer's own tracer still crash as a test's process exits, after the test has
    # passed ("Tracer caught signal 11", then "LeakSanitizer has encountered a fatal error"): a
    # fault of the sanitizer's runtime, not a leak nor a failure of the program. Only then do the
    # failed tests run once more, and they must pass.
    grep -q "LeakSanitizer has encountered a fatal error" "$sanitizer_build_dir/ctest-output.log" ||
      return 1
    echo "LeakSanitizer's tracer crashed: the failed tests once more"
    (cd "$sanitizer_build_dir" && ctest --rerun-failed --output-on-failure)
  fi
}

# The Debian package, from a build of its own laid out for /usr; prints the package's path.
build_debian_package() {
  cmake -S "$here" -B "$package_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DPLUMVERA_BUILD_BENCHMARKS=OFF -DPLUMVERA_DEBIAN_PACKAGE=ON >&2
  cmake --build "$package_build_dir" --parallel "$jobs" >&2
  rm -f "$package_build_dir"/plumvera_*.deb
  (cd "$package_build_dir" && cpack -G DEB >&2)
  ls "$package_build_dir"/plumvera_*_amd64.deb
}

# The package built, checked, installed with apt, used and removed.
run_package_test() {
  local started=$SECONDS package
  package="$(build_debian_package)"
  bash "$here/tests/package/debian_package_test.sh" "$package" "$here/samples/signatura.jpg"
  echo "package step: $((SECONDS - started)) s"
}

# Arbitrary bytes through the reader and the pipeline for a bounded time, from the test fixtures
# and the tests' hostile and unusual files as seeds. OpenCV's pixel limit is lowered to 4
# megapixels, what the fuzzer's inputs of at most 64 KB can honestly hold; an input that still
# takes over 1 GB or 5 seconds is a finding.
run_fuzzer() {
  cmake -S "$here" -B "$fuzz_build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMVERA_FUZZ=ON -DBUILD_TESTING=OFF -DPLUMVERA_BUILD_BENCHMARKS=OFF
  cmake --build "$fuzz_build_dir" --parallel "$jobs"
  local corpus="$fuzz_build_dir/corpus" seeds="$fuzz_build_dir/seeds"
  mkdir -p "$corpus" "$seeds"
  cp "$here"/tests/fixtures/*.png "$here"/tests/fixtures/*.jpg "$here"/tests/fixtures/*.bmp \
    "$here"/tests/fixtures/*.tif "$here"/tests/fixtures/*.webp "$seeds"/
  "$build_dir/tests/plumvera-write-hostile-files" "$seeds"
  # The decoders warn on stderr for many inputs; the log keeps that out of the test output.
  local log="$fuzz_build_dir/fuzz.log"
  if ! (cd "$fuzz_build_dir" && OPENCV_IO_MAX_IMAGE_PIXELS=4000000 ./fuzz/plumvera_fuzz_pipeline \
    -max_total_time="$fuzz_seconds" -timeout=5 -rss_limit_mb=1024 -max_len=65536 -print_final_stats=1 \
    "$corpus" "$seeds" > "$log" 2>&1); then
    grep -v '^Corrupt JPEG data' "$log" | tail -n 80
    echo "fuzzing found a problem: the input is in $fuzz_build_dir (crash-*, timeout-*, oom-*)" >&2
    return 1
  fi
  grep -E '^(Done|stat::)' "$log"
  echo "fuzzing: ${fuzz_seconds} s without a finding"
}

case "${1:-}" in
  run)
    install_missing_packages "${packages[@]}"
    build
    run_program
    ;;
  test)
    install_missing_packages "${packages[@]}"
    build
    run_tests
    run_sanitized_tests
    run_fuzzer
    run_package_test
    # Every step above stops the script on a failure; reaching here means all passed: the two
    # suites, the fuzz run and the package test.
    echo "tests: $(($(ctest_count "$build_dir") + $(ctest_count "$sanitizer_build_dir") + 2)) passed, 0 failed"
    ;;
  deb)
    install_missing_packages "${packages[@]}"
    build_debian_package
    ;;
  windows)
    install_missing_packages "${packages[@]}" "${windows_packages[@]}"
    build
    bash "$here/scripts/windows-package.sh"
    bash "$here/scripts/windows-test.sh" "$build_dir"
    # CTest's cases under Wine, then the script's three parts: plumvera-trace.exe, the window and
    # the installer.
    echo "windows tests: $(($(ctest_count "$windows_build_dir") + 3)) passed, 0 failed"
    ;;
  *)
    echo "usage: scripts/dev.sh run|test|deb|windows" >&2
    exit 2
    ;;
esac
