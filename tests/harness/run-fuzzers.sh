#!/usr/bin/env bash
# run-fuzzers.sh SECONDS: runs every libFuzzer target of build/fuzz for SECONDS each, all at
# once (one process per target), starting from its corpus in tests/data/fuzz/NAME when that
# exists, with the flags of NAME.options beside the target (its time-out per input) when there
# are any. Prints the executions of each target; exits non-zero when any target found a crash.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
secs=${1:-600}
out="$here/build/fuzz/runs"
mkdir -p "$out"
pids=()
names=()
for f in "$here"/build/fuzz/fuzz/*; do
  [ -x "$f" ] || continue
  n=$(basename "$f")
  corpus="$out/corpus-$n"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$here/tests/data/fuzz/$n" ] && seeds=("$here/tests/data/fuzz/$n")
  opts=()
  [ -f "$f.options" ] && read -r -a opts <"$f.options"
  "$f" -max_total_time="$secs" -print_final_stats=1 -artifact_prefix="$out/$n-" "${opts[@]}" \
    "$corpus" "${seeds[@]}" >"$out/$n.log" 2>&1 &
  pids+=($!)
  names+=("$n")
done
fail=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then fail=1; echo "FUZZ FINDING: ${names[$i]} (see $out/${names[$i]}.log)"; fi
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/${names[$i]}.log" | grep -o '[0-9]*$')
  echo "${names[$i]}: ${execs:-?} executions in ${secs} s"
done
exit $fail
