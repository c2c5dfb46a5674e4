#!/usr/bin/env bash
# Makes the small media streams in tests/fixtures/media/ that the bitstream
# tests read: ffmpeg's testsrc2 as Y4M into x264 and x265, each H.264 and
# HEVC stream also copied into MP4, and ADTS from ffmpeg's AAC encoder. The
# outputs are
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

# name, size, rate, frames, input pixel format, x265 options
hevc() {
  local name=$1 size=$2 rate=$3 frames=$4 pixfmt=$5
  shift 5
  ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=$size:rate=$rate" -frames:v "$frames" \
    -pix_fmt "$pixfmt" -strict -1 -f yuv4mpegpipe - |
    x265 --log-level error --no-progress --y4m --input - --preset ultrafast --crf 32 "$@" -o "$out/$name.265"
  ffmpeg -v error -nostdin -y -i "$out/$name.265" -c copy -tag:v hvc1 "$out/$name.mp4"
}

# 1080p at 59.94, 8-bit 4:2:0: B frames, access unit delimiters, an IDR every
# 8 pictures.
hevc hevc_1080p5994_main 1920x1080 60000/1001 17 yuv420p --bframes 3 --aud --keyint 8 --no-open-gop
# 1080p at 59.94, 10-bit BT.2020 PQ with mastering display and light levels.
hevc hevc_1080p5994_main10_pq 1920x1080 60000/1001 8 yuv420p10le --output-depth 10 \
  --colorprim bt2020 --transfer smpte2084 --colormatrix bt2020nc --range limited \
  --master-display "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)" \
  --max-cll "1000,400" --hdr10
# 854x480 at 29.97: coded 856 wide behind a conformance window; full range
# BT.709, 40:33 samples.
hevc hevc_480p2997_window 854x480 30000/1001 8 yuv420p \
  --range full --colorprim bt709 --transfer bt709 --colormatrix bt709 --sar 40:33
# 640x360 at 50, 8-bit 4:2:2.
hevc hevc_360p50_422 640x360 50 8 yuv422p
