#!/usr/bin/env bash
# Start-up of ruva-cli and of the analyzer window, whole processes side by side:
#   ruva-cli i2c FILE and ruva-cli --version beside an empty process (exec to
#   exit), then RUVA21 beside a Qt window holding one label (exec to mapped,
#   under Xvfb, with the resident memory at that point).
#   bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"; [[ -n "${sim_pid:-}" ]] && kill "$sim_pid" 2>/dev/null || true;
      [[ -n "${x_pid:-}" ]] && kill "$x_pid" 2>/dev/null || true' EXIT

"$build/ruva-sim" --no-pacing >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 50); do [[ -s "$work/sim.out" ]] && break; sleep 0.1; done
"$build/ruva-cli" capture --port "$(head -1 "$work/sim.out")" -o "$work/capture.DAT" >/dev/null
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=

printf 'int main(void) { return 0; }\n' >"$work/empty.c"
cc -O2 -o "$work/empty" "$work/empty.c"

echo "== exec to exit, $runs rounds"
"$build/ruva_startup_timer" --runs "$runs" \
  "empty process" -- "$work/empty" \
  "ruva-cli --version" -- "$build/ruva-cli" --version \
  "ruva-cli i2c FILE" -- "$build/ruva-cli" i2c "$work/capture.DAT"

# The window's working folder: the files it reads at start-up are made there.
display=":$(( 70 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
for _ in $(seq 50); do [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break; sleep 0.1; done
cd "$work"
echo "== exec to window mapped under Xvfb, $(( runs / 4 )) rounds"
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/ruva_startup_timer" --mapped --runs $(( runs / 4 )) \
  "Qt window with one label" -- "$build/ruva_label_window" \
  "RUVA21" -- "$build/RUVA21"
