#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With --sanitize, builds instead into
# build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test there;
# any report fails the test that caused it. Other arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = --sanitize ]; then
  shift
  "$root/scripts/setup.sh"
  build="$root/build-sanitize"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_SANITIZE=ON >/dev/null
  cmake --build "$build"
  # Leak checking is off: a test that ends while a request is still on its way leaves the
  # waiting task's frame behind, which the leak checker reports at exit.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  cd "$build"
  # Instrumented code runs a few times slower, so each test gets longer.
  ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@"
  exit
fi

"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
