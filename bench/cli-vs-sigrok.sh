#!/usr/bin/env bash
# ruva-cli i2c as a whole process beside sigrok-cli's I2C decoder on the same
# 2048 samples (the capture file's samples as raw bytes for sigrok-cli).
#   bench/cli-vs-sigrok.sh [BUILD_DIR] [FILE.DAT]
# Without FILE.DAT a capture of ruva-sim's I2C scene is taken first. Uses
# hyperfine when installed, else a loop timed with date +%s%N.
set -euo pipefail
build="${1:-build}"
file="${2:-}"
cli="$build/ruva-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"; [[ -n "${sim_pid:-}" ]] && kill "$sim_pid" 2>/dev/null || true' EXIT

if [[ -z "$file" ]]; then
  "$build/ruva-sim" >"$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 50); do [[ -s "$work/sim.out" ]] && break; sleep 0.1; done
  file="$work/capture.DAT"
  "$cli" capture --port "$(head -1 "$work/sim.out")" -o "$file"
fi

# The samples sit at offset 25 of the 2329-byte record.
tail -c +26 "$file" | head -c 2048 >"$work/samples.bin"
rate=$(( 1000000 / $("$cli" info "$file" | sed -n 's/^sample clock: *\([0-9]*\) us$/\1/p;
                                                  s/^sample clock: *\([0-9]*\) ms$/\1000/p' | head -1) ))
ours=("$cli" i2c "$file" --cursors 0,2047)
theirs=(sigrok-cli -I "binary:numchannels=8:samplerate=$rate" -i "$work/samples.bin"
        -P i2c:scl=0:sda=1)

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 5 -N --export-markdown "$work/result.md" \
    "${ours[*]}" "${theirs[*]}"
  exit 0
fi

runs=50
time_ns() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $(( (end - start) / runs ))
}
a=$(time_ns "${ours[@]}")
b=$(time_ns "${theirs[@]}")
printf 'ruva-cli i2c   %8.3f ms per run\n' "$(echo "$a / 1000000" | bc -l)"
printf 'sigrok-cli     %8.3f ms per run\n' "$(echo "$b / 1000000" | bc -l)"
printf 'ratio          %8.1f x\n' "$(echo "$b / $a" | bc -l)"
