#!/usr/bin/env bash
# The translator benchmark, rerunnable by anyone:
#   1. builds the benchmarks in Release into build-bench/,
#   2. generates a CAM-like G-code program of LINES lines (default 1,000,000),
#   3. measures the translator into the NC program and Control.nc against the
#      floor (a bare parse-and-format loop) in one process, with its peak memory,
#      and each of the two again as a fresh process, as a user runs it,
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
# machine; the best of each counts. Rates are given per second of wall time
# and per second of processor time (user + system): on a shared machine the
# latter does not count the time a program waited for a core.
value() { echo "$1" | awk -v k="$2" '$1 == k { print $2 }'; }
best() { awk -v a="$1" -v b="$2" -v most="$3" 'BEGIN { if (a == "" || (most ? b > a : b < a)) print b; else print a }'; }
floor="" tessil="" floor_cpu="" tessil_cpu="" memory="" peer_time="" peer_cpu=""
once_floor="" once_floor_cpu="" once_tessil="" once_tessil_cpu=""
TIMEFORMAT='%R %U %S'
for round in 1 2 3; do
  results=$(build-bench/bench/bench_translate "$program" 2)
  lines_in=$(value "$results" lines)
  nc_lines=$(value "$results" nc_lines)
  floor=$(best "$floor" "$(value "$results" floor_lines_per_s)" 1)
  tessil=$(best "$tessil" "$(value "$results" tessil_lines_per_s)" 1)
  floor_cpu=$(best "$floor_cpu" "$(value "$results" floor_cpu_lines_per_s)" 1)
  tessil_cpu=$(best "$tessil_cpu" "$(value "$results" tessil_cpu_lines_per_s)" 1)
  memory=$(best "$memory" "$(value "$results" peak_rss_mb)" 1)
  # The same two as fresh processes: what a process first touches counts.
  for which in floor translator; do
    { time build-bench/bench/bench_translate "$program" --once "$which" >/dev/null; } 2>"$work/once.time"
    read -r real user sys <"$work/once.time"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
    if [ "$which" = floor ]; then
      once_floor=$(best "$once_floor" "$real" 0)
      once_floor_cpu=$(best "$once_floor_cpu" "$cpu" 0)
    else
      once_tessil=$(best "$once_tessil" "$real" 0)
      once_tessil_cpu=$(best "$once_tessil_cpu" "$cpu" 0)
    fi
  done
  if [ "$have_peer" = 1 ]; then
    { time rs274 -t "$work/tool.tbl" -g "$program" "$work/rs274.out" >"$work/rs274.log" 2>&1 || true; } \
      2>"$work/rs274.time"
    if ! grep -q "PROGRAM_END" "$work/rs274.out"; then
      echo "rs274 stopped before the end of the program:" >&2
      tail -3 "$work/rs274.log" >&2
      exit 1
    fi
    read -r real user sys <"$work/rs274.time"
    peer_time=$(best "$peer_time" "$real" 0)
    peer_cpu=$(best "$peer_cpu" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" 0)
  fi
done

ratio() { awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { printf f, a / b }'; }
echo "G-code lines:                 $lines_in ($nc_lines NC lines written)"
echo "                              per s of wall time   per s of processor time"
printf "floor (parse + format loop):  %-20s %s lines/s\n" "$floor" "$floor_cpu"
printf "Tessil translator:            %-20s %s lines/s\n" "$tessil" "$tessil_cpu"
printf "floor / Tessil:               %-20s %s   (target: at most 2)\n" \
  "$(ratio "$floor" "$tessil" %.2f)" "$(ratio "$floor_cpu" "$tessil_cpu" %.2f)"
echo "peak memory:                  $memory MB   (target: below 100 MB)"
printf "fresh process, Tessil / floor: %-19s %s   (target: at most 1.5)\n" \
  "$(ratio "$once_tessil" "$once_floor" %.2f)" "$(ratio "$once_tessil_cpu" "$once_floor_cpu" %.2f)"
if [ "$have_peer" = 1 ]; then
  peer=$(ratio "$lines_in" "$peer_time" %.0f)
  peer_cpu_rate=$(ratio "$lines_in" "$peer_cpu" %.0f)
  printf "rs274 (LinuxCNC interpreter): %-20s %s lines/s\n" "$peer" "$peer_cpu_rate"
  printf "Tessil / rs274:               %-20s %s   (target: at least 10)\n" \
    "$(ratio "$tessil" "$peer" %.1f)" "$(ratio "$tessil_cpu" "$peer_cpu_rate" %.1f)"
  printf "fresh process, Tessil / rs274: %-19s %s   (target: at least 15)\n" \
    "$(ratio "$peer_time" "$once_tessil" %.1f)" "$(ratio "$peer_cpu" "$once_tessil_cpu" %.1f)"
else
  echo "rs274 not installed: rerun with --install-peer to compare with it"
fi
