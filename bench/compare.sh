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

results=$(build-bench/bench/bench_translate "$program" 5)
value() { echo "$results" | awk -v k="$1" '$1 == k { print $2 }'; }
floor=$(value floor_lines_per_s)
tessil=$(value tessil_lines_per_s)
echo "G-code lines:                 $(value lines) ($(value nc_lines) NC lines written)"
echo "floor (parse + format loop):  $floor lines/s"
echo "Tessil translator:            $tessil lines/s"
echo "floor / Tessil:               $(value floor_over_tessil)   (target: at most 2)"
echo "peak memory:                  $(value peak_rss_mb) MB   (target: below 100 MB)"

if command -v rs274 >/dev/null; then
  # The tools the program changes to, T1..T8.
  for t in 1 2 3 4 5 6 7 8; do echo "T$t P$t D$((t + 1)) ;flat end mill"; done >"$work/tool.tbl"
  best=""
  for run in 1 2 3; do
    start=$(date +%s.%N)
    rs274 -t "$work/tool.tbl" -g "$program" "$work/rs274.out" >"$work/rs274.log" 2>&1 || true
    end=$(date +%s.%N)
    if ! grep -q "PROGRAM_END" "$work/rs274.out"; then
      echo "rs274 stopped before the end of the program:" >&2
      tail -3 "$work/rs274.log" >&2
      exit 1
    fi
    best=$(awk -v b="$best" -v s="$start" -v e="$end" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  peer=$(awk -v n="$(value lines)" -v t="$best" 'BEGIN { printf "%.0f", n / t }')
  echo "rs274 (LinuxCNC interpreter): $peer lines/s"
  echo "Tessil / rs274:               $(awk -v a="$tessil" -v b="$peer" 'BEGIN { printf "%.1f", a / b }')   (target: at least 10)"
else
  echo "rs274 not installed: rerun with --install-peer to compare with it"
fi
