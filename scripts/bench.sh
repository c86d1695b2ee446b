#!/usr/bin/env bash
# Builds and runs every benchmark once, one after another, each at the sizes its goal names, and
# keeps what they print in build/bench/last-run.txt. The figures mean something only on a quiet
# machine: the load is printed before each benchmark. Names given as arguments run those alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

runs=(
  "status_rows_bench"
  "stock_statistics_bench"
  "stock_register_bench"
  "product_register_bench"
  "document_list_bench 5000"
  "document_list_bench 50000"
  "stage_move_scan_bench"
  "full_sync_pull_bench"
  "full_sync_pull_bench 1000000 50000"
  "label_print_bench"
  "batch_history_bench"
)

# Only the benchmarks are built: what they measure does not wait for the tests to compile.
targets=()
for run in "${runs[@]}"; do
  name="${run%% *}"
  if [[ ! " ${targets[*]} " == *" $name "* ]]; then targets+=("$name"); fi
done
"$root/scripts/build.sh" "${targets[@]}" >/dev/null
cd "$root/build/bench"

# A benchmark that fails is named and the others still run; the script then fails. Each run is
# bounded as a whole too (TARN_BENCH_RUN_LIMIT_MINUTES), beyond the bounds of its own waits: one
# that hangs where nothing bounds it is stopped, with its helpers, and named. The default is
# above what the 1,000,000-row sync's rounds may take on a busy two-core machine.
limit_minutes="${TARN_BENCH_RUN_LIMIT_MINUTES:-240}"
run_all() {
  local failed=0
  for run in "${runs[@]}"; do
    name="${run%% *}"
    if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then
      continue
    fi
    echo "== $run ($(uptime | sed 's/.*load/load/'))"
    # shellcheck disable=SC2086
    timeout --kill-after=30s "${limit_minutes}m" ./$run || {
      code=$?
      if [ $code -eq 124 ] || [ $code -eq 137 ]; then
        echo "!! $run did not end within $limit_minutes minutes and was stopped"
      else
        echo "!! $run ended with exit code $code"
      fi
      failed=1
    }
    echo
  done
  return $failed
}
run_all "$@" 2>&1 | tee last-run.txt
