#!/usr/bin/env bash
# A long sigrok session decoded whole by ruva-cli and by sigrok-cli: time and
# peak memory of each, side by side, for sessions of each size given (MB of
# samples, 1 byte each at 1 MHz: a UART byte at 115200 baud every millisecond
# on channel 0, idle high between). The session is read a chunk at a time, so
# ruva-cli's peak memory (with its decoder worker's) stays the same from the
# smallest to the largest.
#   bench/decode-session-vs-sigrok.sh [BUILD_DIR] [SIZES_MB...]   (default: 10 100)
set -euo pipefail
build="${1:-build}"
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(10 100)
cli="$build/ruva-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v sigrok-cli >/dev/null || { echo "sigrok-cli is not installed" >&2; exit 1; }

# Peak resident memory (kB) and wall time (s) of a command, its output to a
# file. The memory is the command's own peak plus the highest peak of any
# process it starts (ruva-cli decodes in a worker process that is not waited
# for, so the time's own figure would leave it out), read while it runs.
measure() {  # out-file command...
  local out="$1"; shift
  /usr/bin/time -f '%M %e' -o "$work/time" "$@" >"$out" &
  local timer=$! helpers=0
  while kill -0 "$timer" 2>/dev/null; do
    for cmd in $(pgrep -P "$timer"); do
      for helper in $(pgrep -P "$cmd"); do
        local hwm
        hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$helper/status" 2>/dev/null || true)
        [[ -n "$hwm" && "$hwm" -gt "$helpers" ]] && helpers=$hwm
      done
    done
    sleep 0.05
  done
  wait "$timer"
  read -r own seconds <"$work/time"
  echo "$((own + helpers)) $seconds"
}

printf '%8s  %22s  %22s  %s\n' "session" "ruva-cli (s, MB)" "sigrok-cli (s, MB)" "time ratio"
for mb in "${sizes[@]}"; do
  python3 - "$work/s.bin" "$mb" <<'PY'
import sys
blocks = []
for b in range(256):
    bits = [0] + [(b >> i) & 1 for i in range(8)] + [1]
    s = bytearray()
    for i, bit in enumerate(bits):
        s += bytes([0xFE | bit]) * (round((i + 1) * 1e6 / 115200) - round(i * 1e6 / 115200))
    blocks.append(bytes(s) + b"\xff" * (1000 - len(s)))
one = b"".join(blocks)
left = int(sys.argv[2]) * 1000 * 1000
with open(sys.argv[1], "wb") as f:
    while left > 0:
        f.write(one[:left])
        left -= len(one)
PY
  sigrok-cli -I binary:numchannels=8:samplerate=1000000 -i "$work/s.bin" -o "$work/s.sr"
  rm -f "$work/s.bin"
  read -r ours_kb ours_s < <(measure "$work/ours.txt" "$cli" decode "$work/s.sr" -P uart:rx=0:baudrate=115200)
  read -r theirs_kb theirs_s < <(measure "$work/theirs.txt" sigrok-cli -i "$work/s.sr" -P uart:rx=0:baudrate=115200)
  cmp -s "$work/ours.txt" "$work/theirs.txt" || { echo "the two decoders print different output" >&2; exit 1; }
  printf '%5s MB  %10.2f s %7.1f MB  %10.2f s %7.1f MB  %5.2f x\n' "$mb" \
    "$ours_s" "$(echo "$ours_kb / 1024" | bc -l)" "$theirs_s" "$(echo "$theirs_kb / 1024" | bc -l)" \
    "$(echo "$ours_s / $theirs_s" | bc -l)"
done
