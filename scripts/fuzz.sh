#!/usr/bin/env bash
# Builds the JSON reader fuzzer with clang (libFuzzer, AddressSanitizer and
# UBSan) in build/fuzz and runs it for a fixed time budget. Fails on a crash,
# a leak or a broken output check.
#   scripts/fuzz.sh [seconds]   (default 60)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build/fuzz"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPONTARO_SANITIZE=address,undefined \
  -DPONTARO_BUILD_TESTS=OFF -DPONTARO_BUILD_FUZZERS=ON
cmake --build "$build" --target json_reader_fuzzer -j "$(nproc)"

# libFuzzer adds what it finds to the first corpus folder: keep the checked-in
# seeds read-only by working on a copy.
work="$build/json-corpus"
mkdir -p "$work"
cp "$root"/tests/portable-core/JSON/corpus/* "$work"/
cd "$build"
./fuzz/json_reader_fuzzer -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -print_final_stats=1 "$work"
