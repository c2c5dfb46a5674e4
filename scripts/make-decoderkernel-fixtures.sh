#!/usr/bin/env bash
# Regenerates the decoder-kernel fixtures and their reference outputs in
# tests/fixtures/decoderkernels with Debian's ffmpeg and x264 (both in
# scripts/packages.txt). The results are committed; CI does not run this.
# One section per kernel family; a kernel issue adds its own.
#   scripts/make-decoderkernel-fixtures.sh [section...]   (default: every section)
# Sections: streams (coded streams for the start-code scanners and the video
# kernels, the framemd5 reference of a raw clip).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/fixtures/decoderkernels"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

for tool in ffmpeg x264; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

# Quiet, single-threaded and without version strings, so that a run gives the
# same bytes as the last one.
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 "$@"; }

# A committed stream stays small.
check_size() {
  local size; size=$(stat -c %s "$1")
  if [ "$size" -ge 102400 ]; then echo "$1: $size bytes, the limit is 100 KB" >&2; exit 1; fi
}

# Counts the byte sequences 00 00 <third> in a file.
count_sequence() {
  od -An -v -tx1 "$1" | tr -s ' \n' '\n\n' | grep -v '^$' |
    awk -v third="$2" '{ if (a == "00" && b == "00" && $1 == third) n++; a = b; b = $1 } END { print n + 0 }'
}

section_streams() {
  # MPEG-2 video, 352x288, 12 frames: I, P and B pictures, one slice a row.
  ff -f lavfi -i testsrc2=size=352x288:rate=25 -frames:v 12 -c:v mpeg2video -g 12 -bf 2 -q:v 5 \
     -flags +bitexact -fflags +bitexact -f mpeg2video "$out/mpeg2-352x288-12f.m2v"
  check_size "$out/mpeg2-352x288-12f.m2v"
  ff -i "$out/mpeg2-352x288-12f.m2v" -fflags +bitexact -f framemd5 "$out/mpeg2-352x288-12f.framemd5"

  # H.264, 352x288, 12 frames, 4 slices a picture. The cellular-automaton
  # picture has long zero runs, so the stream carries emulation-prevention bytes.
  ff -f lavfi -i cellauto=size=352x288:rate=25:seed=55 -frames:v 12 -pix_fmt yuv420p -f rawvideo "$work/cellauto.yuv"
  x264 --quiet --threads 1 --slices 4 --frames 12 --input-res 352x288 --fps 25 --crf 23 \
       -o "$out/h264-352x288-4slices.264" "$work/cellauto.yuv" 2>/dev/null
  check_size "$out/h264-352x288-4slices.264"
  local escapes; escapes=$(count_sequence "$out/h264-352x288-4slices.264" 03)
  if [ "$escapes" -lt 8 ]; then echo "the H.264 fixture has only $escapes emulation-prevention bytes" >&2; exit 1; fi
  ff -i "$out/h264-352x288-4slices.264" -fflags +bitexact -f framemd5 "$out/h264-352x288-4slices.framemd5"

  # A raw 4:2:0 clip and the framemd5 listing ffmpeg prints for it: the
  # reference of the tests' own framemd5 writer.
  ff -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 3 -pix_fmt yuv420p -f rawvideo "$out/raw-64x48-3f.yuv"
  ff -f rawvideo -pix_fmt yuv420p -s 64x48 -r 25 -i "$out/raw-64x48-3f.yuv" -fflags +bitexact \
     -f framemd5 "$out/raw-64x48-3f.framemd5"
}

sections=("$@")
[ ${#sections[@]} -eq 0 ] && sections=(streams)
for section in "${sections[@]}"; do
  echo "=== $section"
  "section_$section"
done
ls -l "$out"
