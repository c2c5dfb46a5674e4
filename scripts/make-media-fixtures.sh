#!/usr/bin/env bash
# Makes the small media streams in tests/fixtures/media/ that the bitstream
# tests read: ffmpeg's testsrc2 as Y4M into x264, each H.264 stream also
# copied into MP4, and ADTS from ffmpeg's AAC encoder. The outputs are
# committed; run this again only to change them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/fixtures/media"
mkdir -p "$out"

# name, size, rate, frames, x264 options
h264() {
  local name=$1 size=$2 rate=$3 frames=$4
  shift 4
  ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=$size:rate=$rate" -frames:v "$frames" \
    -pix_fmt yuv420p -f yuv4mpegpipe - |
    x264 --quiet --no-progress --demuxer y4m --keyint 4 --min-keyint 4 "$@" -o "$out/$name.264" -
  ffmpeg -v error -nostdin -y -i "$out/$name.264" -c copy "$out/$name.mp4"
}

# 1080p at 59.94: coded 1088 lines, cropped; High profile with B frames.
h264 h264_1080p5994_high 1920x1080 60000/1001 8 --profile high
# 720p at 50: Baseline, four slices per picture.
h264 h264_720p50_baseline 1280x720 50 6 --profile baseline --slices 4
# 576 lines at 25, interlaced top field first, 16:15 samples.
h264 h264_576i25_tff 720x576 25 6 --profile high --tff --sar 16:15

# AAC in ADTS: one second of a tone each.
ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" \
  -ac 2 -c:a aac -f adts "$out/aac_48k_stereo.aac"
ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1" \
  -ac 1 -c:a aac -f adts "$out/aac_44k1_mono.aac"
