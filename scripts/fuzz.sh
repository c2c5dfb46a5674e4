#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan) in
# build/fuzz and runs each for its own time budget, starting from its seeds.
# Fails on a crash, a leak or a broken output check.
#   scripts/fuzz.sh [target...]   (default: every target below)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"

# target | seconds | seed files (globs from the top of the tree) | options
targets=(
  "json_reader_fuzzer|60|tests/portable-core/JSON/corpus/*|-max_len=65536"
  "image_conversion_fuzzer|30|tests/portable-core/imageconversion/fuzz-corpus/*|-max_len=256"
  "start_code_fuzzer|20|tests/fixtures/decoderkernels/*.m2v tests/fixtures/decoderkernels/*.264|-max_len=8192"
  "mpeg_audio_fuzzer|30|tests/fixtures/decoderkernels/*.mp1 tests/fixtures/decoderkernels/*.mp2|-max_len=8192"
  "h264_fuzzer|30|tests/fixtures/media/*.264 tests/fixtures/media/*.mp4|-max_len=65536"
  "adts_fuzzer|30|tests/fixtures/media/*.aac|-max_len=16384"
  "hevc_fuzzer|30|tests/fixtures/media/*.265 tests/fixtures/media/hevc_*.mp4|-max_len=65536"
  "mp4_atoms_fuzzer|30|tests/fixtures/media/atoms/*.atom|-max_len=16384"
  "mp4_file_fuzzer|30|tests/fixtures/media/*.mp4|-max_len=262144"
  "mp4_demux_fuzzer|30|tests/fixtures/media/fuzz/mp4_demux/*|-max_len=262144"
  "mp4_metadata_fuzzer|30|tests/fixtures/media/metadata/*|-max_len=262144"
  "mpeg2video_fuzzer|30|tests/fixtures/decoderkernels/mpeg2-*.m2v|-max_len=4096"
  "mpeg1video_fuzzer|30|tests/fixtures/decoderkernels/mpeg1-*.m1v|-max_len=4096"
  "h264_single_fuzzer|30|tests/fixtures/decoderkernels/h264/cavlc-*.264 tests/fixtures/decoderkernels/h264/cabac-*.264|-max_len=65536"
  "h264_front_fuzzer|30|tests/fixtures/decoderkernels/h264/cavlc-i-*.264 tests/fixtures/decoderkernels/h264/cabac-i-*.264 tests/fixtures/decoderkernels/h264/cavlc-p-*.264 tests/fixtures/decoderkernels/h264/cabac-p-*.264 tests/fixtures/decoderkernels/h264/cavlc-b-*.264 tests/fixtures/decoderkernels/h264/cabac-b-*.264|-max_len=65536"
  "h264_chain_fuzzer|30|tests/fixtures/decoderkernels/h264chain/*.264 tests/fixtures/decoderkernels/h264/cavlc-pb-slices3.264 tests/fixtures/decoderkernels/h264/cabac-p-weightp.264|-max_len=65536"
  "usb_discovery_fuzzer|20|tests/engine/devices/corpus/*|-max_len=4096"
  "sorrel_stream_fuzzer|30|tests/engine/usb/corpus/*|-max_len=65536"
  "edid_fuzzer|20|tests/engine/usb/edid-corpus/*|-max_len=642"
  "wav_reader_fuzzer|30|tests/portable-core/sockets/endpoints/corpus/*|-max_len=16384"
  "corevideo_frame_fuzzer|30|tests/portable-core/frames/corevideo/corpus/*|-max_len=512"
  "usb_device_path_fuzzer|20|tests/engine/usb/device-path-corpus/*|-max_len=1024"
  "smart_folder_fuzzer|30|tests/engine/recording/smart-folder-corpus/*|-max_len=4096"
  "firmware_update_fuzzer|20|tests/engine/usb/firmware-corpus/*|-max_len=40000"
  "vt_decoder_fuzzer|30|tests/fixtures/media/*.264 tests/fixtures/media/*.265|-max_len=65536"
  "mc_h264_decoder_fuzzer|30|tests/fixtures/media/h264_360p*.264|-max_len=16384"
  "mc_aac_decoder_fuzzer|30|tests/fixtures/media/*.aac tests/fixtures/media/fuzz/mc_aac_decoder/*|-max_len=16384"
  "recording_library_fuzzer|30|tests/engine/recording/recording-library-corpus/*|-max_len=4096"
  "appcast_fuzzer|20|tests/platform/updater/corpus/*|-max_len=16384"
  "autostart_fuzzer|20|tests/platform/coreservices/corpus/*|-max_len=4096"
  "engine_frame_fuzzer|30|tests/engine/frames/fuzz-corpus/*|-max_len=64"
  "cuda_conversion_fuzzer|30|tests/portable-core/frames/cuda/fuzz-corpus/*|-max_len=128"
  "metal_conversion_fuzzer|30|tests/portable-core/frames/metal/fuzz-corpus/*|-max_len=128"
  "property_list_fuzzer|20|tests/platform/foundation/plist-corpus/* application/Resources/*.plist tests/fixtures/localization/Fixture.bundle/Contents/Info.plist|-max_len=8192"
  "strings_table_fuzzer|20|tests/platform/foundation/strings-corpus/* application/Resources/en.lproj/*.strings tests/fixtures/localization/Fixture.bundle/Contents/Resources/*.lproj/*.strings|-max_len=8192"
)

chosen=("$@")
names=()
for entry in "${targets[@]}"; do
  name=${entry%%|*}
  if [ ${#chosen[@]} -eq 0 ] || printf '%s\n' "${chosen[@]}" | grep -qx "$name"; then names+=("$name"); fi
done
[ ${#names[@]} -gt 0 ] || { echo "no such fuzz target: ${chosen[*]}" >&2; exit 1; }

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPONTARO_SANITIZE=address,undefined \
  -DPONTARO_BUILD_TESTS=OFF -DPONTARO_BUILD_FUZZERS=ON
cmake --build "$build" --target "${names[@]}" -j "$(nproc)"

for entry in "${targets[@]}"; do
  IFS='|' read -r name seconds seeds options <<<"$entry"
  printf '%s\n' "${names[@]}" | grep -qx "$name" || continue
  echo "=== $name, $seconds seconds"
  # libFuzzer adds what it finds to the first corpus folder: keep the checked-in
  # seeds read-only by working on a copy. Seeds of one name from several
  # folders (every bundle has its "Info.plist") are numbered apart.
  work="$build/corpus-$name"
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$root" && n=0 && for seed in $seeds; do n=$((n + 1)); cp "$seed" "$work/$n-$(basename "$seed")"; done)
  (cd "$build" && ./fuzz/"$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 $options "$work")
done
