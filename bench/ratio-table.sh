#!/usr/bin/env bash
# Prints the ratio table of bench/README.md: for every case that a benchmark
# program declares (PONTARO_BENCH_PEER), the time ratio ours / peer measured
# in one run on this machine, for the code of a base commit ("today") and for
# the working tree ("new"). The base build uses the working tree's bench/
# folder and bench helper (bench/peers.cmake, the programs of the table), so
# both columns come from the same benchmarks.
#   bash bench/ratio-table.sh [base-commit] [program...]
# Without a base commit only the "new" column is filled. Extra arguments name
# the benchmark programs to run (default: those of bench/peers.cmake). Each
# benchmark runs REPETITIONS times (default 5), and the ratio is that of the
# medians; today's program and the new one run one after the other.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-}
shift || true
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  # Every program of bench/peers.cmake, in its order.
  mapfile -t programs < <(sed -n 's/^pontaro_bench(\([A-Za-z0-9_]*\).*/\1/p' "$root/bench/peers.cmake")
fi
repetitions=${REPETITIONS:-5}
work=$(mktemp -d)
cleanup() {
  if [ -d "$work/base" ]; then
    git -C "$root" worktree remove --force "$work/base" 2>/dev/null || true
  fi
  rm -rf "$work"
  git -C "$root" worktree prune 2>/dev/null || true
}
trap cleanup EXIT

build() {  # build <source tree> <build dir>
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPONTARO_BUILD_BENCH=ON \
        -DPONTARO_BUILD_TESTS=OFF > "$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; exit 1; }
  cmake --build "$2" -j4 --target "${programs[@]}" > "$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
}

echo "building the working tree" >&2
build "$root" "$work/new-build"
if [ -n "$base" ]; then
  echo "building $base with this tree's benchmarks" >&2
  git -C "$root" worktree add --detach "$work/base" "$base" > /dev/null 2>&1
  # This tree's benchmarks of the table, with a build file of their own.
  rm -rf "$work/base/bench"
  cp -r "$root/bench" "$work/base/bench"
  {
    sed -n '/^add_library(pontaro_bench_peers/,/^target_link_libraries(pontaro_bench_peers/p' "$root/bench/CMakeLists.txt"
    echo 'include(peers.cmake)'
  } > "$work/base/bench/CMakeLists.txt"
  # The bench helper of this tree (its main prints the ratios) replaces the base's.
  awk '/^# pontaro_bench\(/ { on = 1 } on { print } on && /^endfunction\(\)/ { exit }' \
      "$root/cmake/Pontaro.cmake" >> "$work/base/cmake/Pontaro.cmake"
  build "$work/base" "$work/base-build"
fi

: > "$work/new.txt"
: > "$work/base.txt"
for program in "${programs[@]}"; do
  if [ -n "$base" ]; then
    echo "running $program ($base)" >&2
    "$work/base-build/bench/$program" --benchmark_repetitions="$repetitions" 2>/dev/null |
      grep '^ratio	' >> "$work/base.txt" || true
  fi
  echo "running $program" >&2
  "$work/new-build/bench/$program" --benchmark_repetitions="$repetitions" 2>/dev/null |
    grep '^ratio	' >> "$work/new.txt" || true
done

echo "| case (time ratio: ours / peer, same run) | today | new |"
echo "|---|---|---|"
while IFS=$'\t' read -r _ label value; do
  today=$(awk -F'\t' -v l="$label" '$2 == l { print $3; exit }' "$work/base.txt")
  echo "| $label | ${today:--} | $value |"
done < "$work/new.txt"
