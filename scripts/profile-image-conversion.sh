#!/usr/bin/env bash
# Reproduces the profile baseline of the CPU converter in bench/README.md:
# instructions per frame from callgrind, and cycles and instructions per
# frame from perf stat, for one 1080p 4:2:0 planar to BGRA conversion and for
# the 1080p YUY2 to 720p UYVY chain. Not part of CI.
#   scripts/profile-image-conversion.sh [frames]   (default 20)
# Needs valgrind and linux-perf (scripts/packages.txt). Where the machine
# offers no hardware counters (most virtual machines), perf stat's task clock
# is reported instead and the cycles and instructions columns say so.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-20}
build="$root/build/default"
program="$build/bench/image_conversion_profile"

cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target image_conversion_profile -j3 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) logical processors," \
     "$(grep -o -w -m1 avx2 /proc/cpuinfo || echo 'no avx2')"
echo "compiler: $(c++ --version | head -1); $(valgrind --version); $(perf --version 2>/dev/null || echo 'no perf')"
echo "frames per case: $frames (after one warm-up frame)"
echo
echo "| case | callgrind Ir per frame | perf cycles per frame | perf instructions per frame | perf task-clock ms per frame |"
echo "|---|---|---|---|---|"

# The difference of one perf stat counter between the case with frames and
# without, per frame; "n/a" when the counter is not supported here.
perf_per_frame() {
  local event=$1 kase=$2 with without
  with=$(perf stat -x, -e "$event" "$program" "$kase" "$frames" 2>&1 >/dev/null | awk -F, -v e="$event" '$3 ~ e {print $1}')
  without=$(perf stat -x, -e "$event" "$program" "$kase" 0 2>&1 >/dev/null | awk -F, -v e="$event" '$3 ~ e {print $1}')
  case "$with$without" in
    *"<not"*|"") echo "n/a" ;;
    *) awk -v a="$with" -v b="$without" -v n="$frames" 'BEGIN {printf "%.4g", (a - b) / n}' ;;
  esac
}

for kase in i420-bgra chain; do
  out="$work/callgrind.$kase"
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*ProfileRunFrames*' \
    --callgrind-out-file="$out" "$program" "$kase" "$frames" >/dev/null 2>&1
  ir=$(awk '/^(summary|totals):/ {print $2; exit}' "$out")
  irPerFrame=$(awk -v a="$ir" -v n="$frames" 'BEGIN {printf "%.0f", a / n}')
  cycles=$(perf_per_frame cycles "$kase")
  instructions=$(perf_per_frame instructions "$kase")
  clock=$(perf_per_frame task-clock "$kase")
  echo "| $kase | $irPerFrame | $cycles | $instructions | $clock |"
done

echo
echo "commands:"
echo "  valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*ProfileRunFrames*' $program <case> $frames"
echo "  perf stat -x, -e cycles,instructions,task-clock $program <case> $frames   (less the same with 0 frames)"
