#!/usr/bin/env bash
# ruva-cli import beside `sigrok-cli -i X -O binary -o /dev/null` on four
# sessions made on the fly in a temp dir (never kept): 10 MB and 100 MB of
# I2C (the EEPROM recording's logic repeated), 100 M samples of sigrok's demo
# device, and 100 MB of random bytes. Time (median of RUNS) and peak memory
# (GNU time's maximum resident set) side by side; goal: at most 1.5x the
# time and 2x the memory of sigrok-cli.
#   bench/import-vs-sigrok.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="${1:-build}"
runs="${2:-5}"
cli="$build/ruva-cli"
here="$(cd "$(dirname "$0")/.." && pwd)"
eeprom="$here/tests/data/recordings/i2c/eeprom_24xx/microchip_24lc02b/hantek_6022be_powerup.sr"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v sigrok-cli >/dev/null || { echo "sigrok-cli is needed (./dev installs it)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

# Raw logic, then a session of it through sigrok-cli's binary input.
session() {  # NAME RAW
  sigrok-cli -I binary:samplerate=1000000:numchannels=8 -i "$2" -o "$work/$1.sr"
  rm -f "$2"
}
repeat_to() {  # BYTES FROM TO
  local size=$1 from=$2 to=$3
  : >"$to"
  while (( $(stat -c %s "$to") < size )); do cat "$from" >>"$to"; done
  truncate -s "$size" "$to"
}
sigrok-cli -i "$eeprom" -O binary -o "$work/i2c.bin"
repeat_to $((10 << 20)) "$work/i2c.bin" "$work/i2c10.bin" && session i2c-10MB "$work/i2c10.bin"
repeat_to $((100 << 20)) "$work/i2c.bin" "$work/i2c100.bin" && session i2c-100MB "$work/i2c100.bin"
# The demo device runs at its rate in real time: 100 MHz gives 100 M samples in a second.
sigrok-cli -d demo --config samplerate=100000000 --samples 100000000 \
  --channels D0,D1,D2,D3,D4,D5,D6,D7 -O binary -o "$work/demo.bin"
session demo-100M "$work/demo.bin"
head -c $((100 << 20)) /dev/urandom >"$work/random.bin" && session random-100MB "$work/random.bin"

# Median seconds and the largest peak memory of RUNS runs of a command.
measure() {
  local t=() m=0 line
  for _ in $(seq "$runs"); do
    line=$(/usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1)
    t+=("${line% *}")
    (( ${line#* } > m )) && m=${line#* }
  done
  printf '%s %s\n' "$(printf '%s\n' "${t[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")" "$m"
}

printf '%-14s %10s %10s %7s %12s %12s %7s\n' session ruva-s sigrok-s time ruva-MB sigrok-MB memory
for name in i2c-10MB i2c-100MB demo-100M random-100MB; do
  read -r rt rm < <(measure "$cli" import "$work/$name.sr" -o "$work/out.DAT" --force)
  read -r st sm < <(measure sigrok-cli -i "$work/$name.sr" -O binary -o /dev/null)
  printf '%-14s %10.3f %10.3f %6.2fx %12.1f %12.1f %6.2fx\n' "$name" "$rt" "$st" \
    "$(echo "$rt / $st" | bc -l)" "$(echo "$rm / 1024" | bc -l)" "$(echo "$sm / 1024" | bc -l)" \
    "$(echo "$rm / $sm" | bc -l)"
done
