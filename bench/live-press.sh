#!/usr/bin/env bash
# The program recording a press day in real time, as the laboratory runs it:
# prjNUV on its own display (Xvfb, or offscreen without one) polling the
# controller simulator, which loads a specimen at 20 kN/s to 400 kN, breaks
# it and rests 8 s, again and again. Every minute it prints the share of one
# core the program used in that minute and its resident memory. Not part of
# the test suite: it takes as long as it is told to.
#   bench/live-press.sh [minutes, default 30] [build folder, default build]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
minutes=${1:-30}
build=$(cd "${2:-$root/build}" && pwd)
work=$(mktemp -d /tmp/nuv-live-press.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$build/bin/prjNUV" "$work/prjNUV"
bash "$root/scripts/create-db.sh" "$work/NUV.GDB" >/dev/null
printf '[frmStorage]\r\nlblCom_Caption=1\r\nPageControl1_ActivePage=TabSheet2\r\n\r\n[dev]\r\nupp=52.2\r\ndownn=26.2\r\nmaxstart=5.2\r\n' >"$work/prjNUV.ini"

"$build/bin/nuv-sim" --dir "$work" --port 1 --scenario press --rate 20 --peak 400 --pause 8 \
  >"$work/sim.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$work/ports/COM1" ] && break; sleep 0.1; done

if command -v Xvfb >/dev/null; then
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$work/prjNUV" >"$work/prjNUV.out" 2>&1 &
else
  QT_QPA_PLATFORM=offscreen "$work/prjNUV" >"$work/prjNUV.out" 2>&1 &
fi
app=$!
pids+=($app)
sleep 5

tick=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$app/stat"; }
rss() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$app/status"; }

echo "minute  cpu_%_of_one_core  rss_MiB"
last=$(cpu)
first_rss=$(rss)
total=0
for m in $(seq "$minutes"); do
  sleep 60
  kill -0 "$app" 2>/dev/null || { echo "prjNUV ended early"; cat "$work/prjNUV.out"; exit 1; }
  now=$(cpu)
  pct=$(awk -v a="$last" -v b="$now" -v t="$tick" 'BEGIN {printf "%.2f", (b - a) / t / 60 * 100}')
  printf '%6d  %17s  %7s\n' "$m" "$pct" "$(rss)"
  total=$((total + now - last))
  last=$now
done
awk -v c="$total" -v t="$tick" -v m="$minutes" 'BEGIN {printf "average: %.2f %% of one core over %d minutes\n", c / t / (m * 60) * 100, m}'
echo "rss: $first_rss MiB after 5 s, $(rss) MiB at the end"
