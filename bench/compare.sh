#!/usr/bin/env bash
# The translator benchmark, rerunnable by anyone:
#   1. builds the benchmarks in Release into build-bench/,
#   2. generates a CAM-like G-code program of LINES lines (default 1,000,000),
#   3. measures the translator into the NC program and Control.nc against the
#      floor (a bare parse-and-format loop) in one process, with its peak memory,
#   4. measures LinuxCNC's standalone interpreter rs274 on the same file when it
#      is installed (--install-peer installs the Debian package linuxcnc-uspace),
#   5. prints the ratios.
#
#   bench/compare.sh [--install-peer] [LINES]
set -euo pipefail
cd "$(dirname "$0")/.."

install_peer=0
lines=1000000
for arg in "$@"; do
  case "$arg" in
    --install-peer) install_peer=1 ;;
    *) lines="$arg" ;;
  esac
done

if [ "$install_peer" = 1 ] && ! command -v rs274 >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends linuxcnc-uspace
fi

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSIL_GUI=OFF -DTESSIL_TESTS=OFF \
  >/dev/null
cmake --build build-bench --target gen_cam bench_translate -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
program="$work/cam.nc"
build-bench/bench/gen_cam "$lines" "$program"

have_peer=0
if command -v rs274 >/dev/null; then
  have_peer=1
  # The tools the program changes to, T1..T8.
  for t in 1 2 3 4 5 6 7 8; do echo "T$t P$t D$((t + 1)) ;flat end mill"; done >"$work/tool.tbl"
fi

# Three rounds, each the floor and the translator (taking turns inside one
# process) and then rs274, so that all of them see the same load of the
# machine; the best of each counts.
value() { echo "$1" | awk -v k="$2" '$1 == k { print $2 }'; }
best() { awk -v a="$1" -v b="$2" -v most="$3" 'BEGIN { if (a == "" || (most ? b > a : b < a)) print b; else print a }'; }
floor="" tessil="" memory="" peer_time=""
for round in 1 2 3; do
  results=$(build-bench/bench/bench_translate "$program" 2)
  lines_in=$(value "$results" lines)
  nc_lines=$(value "$results" nc_lines)
  floor=$(best "$floor" "$(value "$results" floor_lines_per_s)" 1)
  tessil=$(best "$tessil" "$(value "$results" tessil_lines_per_s)" 1)
  memory=$(best "$memory" "$(value "$results" peak_rss_mb)" 1)
  if [ "$have_peer" = 1 ]; then
    start=$(date +%s.%N)
    rs274 -t "$work/tool.tbl" -g "$program" "$work/rs274.out" >"$work/rs274.log" 2>&1 || true
    end=$(date +%s.%N)
    if ! grep -q "PROGRAM_END" "$work/rs274.out"; then
      echo "rs274 stopped before the end of the program:" >&2
      tail -3 "$work/rs274.log" >&2
      exit 1
    fi
    peer_time=$(best "$peer_time" "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" 0)
  fi
done

echo "G-code lines:                 $lines_in ($nc_lines NC lines written)"
echo "floor (parse + format loop):  $floor lines/s"
echo "Tessil translator:            $tessil lines/s"
echo "floor / Tessil:               $(awk -v a="$floor" -v b="$tessil" 'BEGIN { printf "%.2f", a / b }')   (target: at most 2)"
echo "peak memory:                  $memory MB   (target: below 100 MB)"
if [ "$have_peer" = 1 ]; then
  peer=$(awk -v n="$lines_in" -v t="$peer_time" 'BEGIN { printf "%.0f", n / t }')
  echo "rs274 (LinuxCNC interpreter): $peer lines/s"
  echo "Tessil / rs274:               $(awk -v a="$tessil" -v b="$peer" 'BEGIN { printf "%.1f", a / b }')   (target: at least 10)"
else
  echo "rs274 not installed: rerun with --install-peer to compare with it"
fi
