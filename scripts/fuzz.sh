#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang (AddressSanitizer and
# UBSan) in build/fuzz and runs each on a copy of its seed corpus for its own
# time budget. Fails on a crash, a leak or a broken output check.
#   scripts/fuzz.sh [target]   (default: every target in the list below)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"

# One line per target: name, seconds, seed folder(s), extra libFuzzer options.
targets=(
  "json_reader_fuzzer|60|tests/portable-core/JSON/corpus|-max_len=65536"
  "h264_fuzzer|30|tests/fixtures/media/*.264 tests/fixtures/media/*.mp4|-max_len=65536"
  "adts_fuzzer|30|tests/fixtures/media/*.aac|-max_len=16384"
)

only=${1:-}
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPONTARO_SANITIZE=address,undefined \
  -DPONTARO_BUILD_TESTS=OFF -DPONTARO_BUILD_FUZZERS=ON

for entry in "${targets[@]}"; do
  IFS='|' read -r name seconds seeds options <<< "$entry"
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  echo "--- $name, $seconds seconds"
  cmake --build "$build" --target "$name" -j "$(nproc)"
  # libFuzzer adds what it finds to the first corpus folder: keep the
  # checked-in seeds read-only by working on a copy.
  work="$build/$name-corpus"
  rm -rf "$work"
  mkdir -p "$work"
  for seed in $seeds; do
    if [ -d "$root/$seed" ]; then cp "$root/$seed"/* "$work"/; else cp $root/$seed "$work"/; fi
  done
  (cd "$build" && ./fuzz/"$name" -max_total_time="$seconds" $options -timeout=10 \
    -print_final_stats=1 "$work")
done
