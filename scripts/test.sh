#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With --sanitize, builds instead into
# build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test there;
# any report fails the test that caused it. Other arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Runs the tests with a timeout of $1 seconds each. The printer tests share the machine's one
# print scheduler, which starts failing and forgetting their jobs when many print at once beside
# the rest of the suite; so they run after the others, three at a time. Arguments after the
# timeout choose the tests instead, all at once.
run_tests() {
  local timeout="$1"
  shift
  if [ $# -gt 0 ]; then
    ctest --output-on-failure --timeout "$timeout" -j "$(nproc)" "$@"
    return
  fi
  local printing='Print|Label|print|label' status=0
  ctest --output-on-failure --timeout "$timeout" -j "$(nproc)" -E "$printing" || status=$?
  ctest --output-on-failure --timeout "$timeout" -j 3 -R "$printing" || status=$?
  return "$status"
}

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
  run_tests 900 "$@"
  exit
fi

"$root/scripts/build.sh"
cd "$root/build"
run_tests 300 "$@"
