#!/usr/bin/env bash
# Whole processes, run in turn on the same 2048 samples: an empty process,
# ruva-cli i2c (which must not load the decoder library), ruva-cli decode
# with one decoder and sigrok-cli with the same decoder.
#   bench/decode-vs-sigrok.sh [BUILD_DIR] [FILE.DAT] [RUNS]
# Without FILE.DAT a capture of ruva-sim's I2C scene is taken first.
set -euo pipefail
build="${1:-build}"
file="${2:-}"
runs="${3:-100}"
cli="$build/ruva-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"; [[ -n "${sim_pid:-}" ]] && kill "$sim_pid" 2>/dev/null || true' EXIT

if [[ -z "$file" ]]; then
  "$build/ruva-sim" >"$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 50); do [[ -s "$work/sim.out" ]] && break; sleep 0.1; done
  file="$work/capture.DAT"
  "$cli" capture --port "$(head -1 "$work/sim.out")" -o "$file" >/dev/null
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=
fi

tail -c +26 "$file" | head -c 2048 >"$work/samples.bin"
rate=$(( 1000000 / $("$cli" info "$file" | sed -n 's/^sample clock: *\([0-9]*\) us$/\1/p;
                                                  s/^sample clock: *\([0-9]*\) ms$/\1000/p' | head -1) ))
printf 'int main(void) { return 0; }\n' >"$work/empty.c"
cc -O2 -o "$work/empty" "$work/empty.c"

names=("empty process" "ruva-cli i2c" "ruva-cli decode -P i2c" "sigrok-cli -P i2c")
commands=("$work/empty"
          "$cli i2c $file"
          "$cli decode $file -P i2c:scl=0:sda=1"
          "sigrok-cli -I binary:numchannels=8:samplerate=$rate -i $work/samples.bin -P i2c:scl=0:sda=1")
cmp <($cli decode "$file" -P i2c:scl=0:sda=1) <(${commands[3]}) >/dev/null ||
  { echo "the two decoders print different output" >&2; exit 1; }

now() { date +%s%N; }
declare -a total=(0 0 0 0)
for _ in $(seq "$runs"); do
  for i in 0 1 2 3; do
    start=$(now)
    ${commands[$i]} >/dev/null
    total[$i]=$(( total[i] + $(now) - start ))
  done
done
for i in 0 1 2 3; do
  printf '%-24s %8.3f ms\n' "${names[$i]}" "$(echo "${total[$i]} / $runs / 1000000" | bc -l)"
done
printf 'ruva-cli i2c / empty process:  %5.2f x\n' "$(echo "${total[1]} / ${total[0]}" | bc -l)"
printf 'ruva-cli decode / sigrok-cli:  %5.2f x\n' "$(echo "${total[2]} / ${total[3]}" | bc -l)"
