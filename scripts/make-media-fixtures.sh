#!/usr/bin/env bash
# Makes the small media streams in tests/fixtures/media/ that the bitstream
# and container tests read: ffmpeg's testsrc2 as Y4M into x264 and x265, each
# H.264 and HEVC stream also copied into MP4, ADTS from ffmpeg's AAC encoder,
# MP4s that mux an H.264 stream with an ADTS one, and the atoms cut from the
# MP4s that seed the atom fuzzer (atoms/). The outputs are committed; run this
# again only to change them.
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
# 360 lines at 30 and at 60 (60000/1001), I and P pictures only, a key frame
# every 12: the GOP-cache recordings stamp them at their own rates.
h264 h264_360p30_ip 640x360 30 24 --profile main --bframes 0 --keyint 12 --min-keyint 12
h264 h264_360p60_ip 640x360 60000/1001 24 --profile main --bframes 0 --keyint 12 --min-keyint 12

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

# H.264 with AAC, as ffmpeg muxes them; no edit list, so that trimming meets
# none. 720p50 Baseline has no B frames, 576i25 High has them (and a 'ctts').
mux() {
  local name=$1 video=$2 audio=$3
  ffmpeg -v error -nostdin -y -i "$out/$video" -i "$out/$audio" -map 0:v -map 1:a -c copy -use_editlist 0 \
    "$out/$name.mp4"
}
mux h264_aac_720p50 h264_720p50_baseline.264 aac_48k_stereo.aac
mux h264_aac_576i25 h264_576i25_tff.264 aac_44k1_mono.aac

# The atoms the atom readers take, cut from the MP4 fixtures that carry
# audio or HEVC, one file each: <fixture>-<type>-<n>.atom.
rm -rf "$out/atoms"
mkdir -p "$out/atoms"
python3 - "$out" <<'PY'
import os, struct, sys

out = sys.argv[1]
WANTED = {b'stts', b'stsc', b'stsz', b'stss', b'stco', b'co64', b'ctts', b'esds', b'avcC', b'hvcC', b'avc1',
          b'hvc1', b'hev1', b'mp4a', b'mvhd', b'tkhd', b'mdhd', b'data', b'urat'}
# Containers and the bytes in front of their children.
CONTAINERS = {b'moov': 0, b'trak': 0, b'mdia': 0, b'minf': 0, b'stbl': 0, b'udta': 0, b'ilst': 0, b'meta': 4,
              b'stsd': 8, b'avc1': 78, b'hvc1': 78, b'hev1': 78, b'mp4a': 28}

def walk(data, start, end, found, parent=b''):
    pos = start
    while pos + 8 <= end:
        size, kind = struct.unpack('>I4s', data[pos:pos + 8])
        if size < 8 or pos + size > end:
            break
        if kind in WANTED and data[pos:pos + size] not in found:
            found.append(data[pos:pos + size])
        if kind in CONTAINERS or parent == b'ilst':  # an item of 'ilst' holds its 'data'
            walk(data, pos + 8 + CONTAINERS.get(kind, 0), pos + size, found, kind)
        pos += size

for name in sorted(os.listdir(out)):
    if not name.endswith('.mp4') or not (name.startswith('h264_aac_') or name.startswith('hevc_')):
        continue
    data = open(os.path.join(out, name), 'rb').read()
    found = []
    walk(data, 0, len(data), found)
    counts = {}
    for atom in found:
        kind = atom[4:8].decode('latin-1')
        counts[kind] = counts.get(kind, 0) + 1
        with open(os.path.join(out, 'atoms', '%s-%s-%d.atom' % (name[:-4], kind, counts[kind])), 'wb') as f:
            f.write(atom)
PY
