#!/usr/bin/env bash
# Regenerates the decoder-kernel fixtures and their reference outputs in
# tests/fixtures/decoderkernels with Debian's ffmpeg, x264, twolame and mpg123
# (all in scripts/packages.txt). The results are committed; CI does not run this.
# One section per kernel family; a kernel issue adds its own.
#   scripts/make-decoderkernel-fixtures.sh [section...]   (default: every section)
# Sections: streams (coded streams for the start-code scanners and the video
# kernels, the framemd5 reference of a raw clip); mpegvideo (the MPEG video
# host's streams and what ffmpeg, ffprobe and mpeg2dec say of them);
# mpeg2video (further streams of the MPEG-2 slice kernels, in the same form);
# audio (Layer I and Layer II streams for the MPEG audio kernels, each with the
# PCM that ffmpeg and mpg123 decode from it); h264 (the x264 matrix of the
# H.264 kernels with ffmpeg's reconstruction before deblocking, in h264/);
# h264chain (streams for the whole kernel chains with ffmpeg's pictures with
# and without deblocking, in h264chain/).
#   --check  regenerates into a temporary folder and compares with the
#            committed files instead of writing them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
committed="$root/tests/fixtures/decoderkernels"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
if [ $check -eq 1 ]; then out="$work/out"; else out="$committed"; fi
mkdir -p "$out"

for tool in ffmpeg x264 twolame mpg123 g++; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

# Quiet, single-threaded and without version strings, so that a run gives the
# same bytes as the last one.
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 "$@"; }

# A committed stream stays small: under 100 KB unless a limit is given.
check_size() {
  local size limit=${2:-102400}; size=$(stat -c %s "$1")
  if [ "$size" -ge "$limit" ]; then echo "$1: $size bytes, the limit is $limit bytes" >&2; exit 1; fi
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

# MPEG video host fixtures: MPEG-1 and MPEG-2 streams of 6 to 12 frames, each
# closed by a sequence end code, with what the oracles say of them:
# <name>.trace (the header fields ffmpeg's trace_headers prints, "name value"
# a line), <name>.types (picture types in output order, from ffprobe),
# <name>.ffmpeg.framemd5 (ffmpeg's bit-exact decode with the simple IDCT) and
# <name>.mpeg2dec.framemd5 (mpeg2dec's C decode, one PGM frame a picture).
# The decodes themselves are made again when a test asks for them
# (CMpegFixtureDecodes) and checked against these listings.
mpeg_video_stream() {
  local name=$1 format=$2; shift 2
  ff -f lavfi -i testsrc2=size="$size":rate=25 -frames:v "$frames" "$@" \
     -fflags +bitexact -f "$format" "$work/$name.es"
  { cat "$work/$name.es"; printf '\x00\x00\x01\xb7'; } > "$out/$name"
  check_size "$out/$name" "$limit"
  local base="$out/${name%.*}"
  # (-vcodec mpeg2video lets the trace read MPEG-1 streams too)
  ffmpeg -hide_banner -nostdin -vcodec mpeg2video -i "$out/$name" -c copy -bsf:v trace_headers -f null - 2>&1 |
    sed 's/^\[trace_headers @ [0-9a-fx]*\] //' |
    awk '/^Packet:/ { on = 1 } on && $1 ~ /^[0-9]+$/ && $(NF - 1) == "=" { print $2, $NF }' > "$base.trace"
  ffprobe -v error -show_frames -show_entries frame=pict_type -of csv=p=0 "$out/$name" | awk -F, '$1 ~ /^[IPB]$/ { print $1 }' > "$base.types"
  ff -flags +bitexact -idct simple -i "$out/$name" -fps_mode passthrough -fflags +bitexact -f framemd5 "$base.ffmpeg.framemd5"
  mpeg2dec -c -o pgmpipe "$out/$name" 2>/dev/null > "$work/$name.pgm"
  ff -f image2pipe -c:v pgm -i "$work/$name.pgm" -fflags +bitexact -f framemd5 "$base.mpeg2dec.framemd5"
}

section_mpegvideo() {
  command -v mpeg2dec >/dev/null || { echo "mpeg2dec is missing: run scripts/setup.sh" >&2; exit 1; }
  local size=352x288 frames=6 limit=102400
  # MPEG-1: intra only with one slice a picture; I, P and B pictures.
  mpeg_video_stream mpeg1-352x288-intra.m1v mpeg1video -c:v mpeg1video -threads 1 -flags +bitexact -g 1 -q:v 5
  frames=9
  mpeg_video_stream mpeg1-352x288-ipb.m1v mpeg1video -c:v mpeg1video -threads 1 -flags +bitexact -g 9 -bf 2 -q:v 5
  # MPEG-2 4:2:0: intra only; I, P and B pictures.
  frames=6
  mpeg_video_stream mpeg2-352x288-intra.m2v mpeg2video -c:v mpeg2video -flags +bitexact -g 1 -q:v 5
  frames=9
  mpeg_video_stream mpeg2-352x288-ipb.m2v mpeg2video -c:v mpeg2video -flags +bitexact -g 9 -bf 2 -q:v 5
  # MPEG-2 4:2:2 interlaced: field DCT and field prediction, alternate scan,
  # the alternate intra table and the non-linear quantiser.
  size=720x576 frames=6
  local interlaced=(-c:v mpeg2video -pix_fmt yuv422p -flags +ildct+ilme+bitexact -top 1 -alternate_scan 1
                    -intra_vlc 1 -non_linear_quant 1 -qmin 16 -qmax 28 -b:v 1M)
  # Six intra pictures of this size take about 104 KB even at the coarsest
  # non-linear quantiser; this one stream may take 112 KB.
  limit=114688
  mpeg_video_stream mpeg2-720x576-422-intra.m2v mpeg2video "${interlaced[@]}" -qmin 28 -g 1
  limit=102400
  mpeg_video_stream mpeg2-720x576-422-ipb.m2v mpeg2video "${interlaced[@]}" -g 9 -bf 2
}

# The MPEG-2 slice kernels' intra stream of 4:2:0 with the alternate scan,
# the alternate intra table and the non-linear quantiser.
section_mpeg2video() {
  command -v mpeg2dec >/dev/null || { echo "mpeg2dec is missing: run scripts/setup.sh" >&2; exit 1; }
  local size=352x288 frames=6 limit=102400
  mpeg_video_stream mpeg2-352x288-intra-alt.m2v mpeg2video -c:v mpeg2video -flags +bitexact -g 1 -q:v 5 \
    -alternate_scan 1 -intra_vlc 1 -non_linear_quant 1 -qmax 28
}

# The H.264 matrix: both entropy coders over intra-only streams (QP 1, 26
# and 51, the 8x8 transform, JVT matrices, chroma QP offsets, multiple slices,
# 16x16 to 720x64, MBAFF) and P and B streams (1 and 4 references, all
# partitions, weighted prediction on a fade, scrolling content, both direct
# modes, implicit B weights, MBAFF, slices down to one macroblock, matrices of
# 255 at QP 51), and one stream with constrained intra prediction, which the
# kernels do not decode. Each with ffmpeg's pictures before deblocking
# (references unfiltered too) over the whole coded size.
section_h264() {
  local dir="$out/h264"
  mkdir -p "$dir"
  local flat16 flat64
  flat16=$(printf '255,%.0s' $(seq 16)); flat16=${flat16%,}
  flat64=$(printf '255,%.0s' $(seq 64)); flat64=${flat64%,}

  # name, coder (cavlc|cabac), source, size, frames, x264 options
  clip() {
    local name=$1 coder=$2 source=$3 size=$4 frames=$5
    shift 5
    local yuv="$work/$source-$size-$frames.yuv"
    if [ ! -f "$yuv" ]; then
      local w=${size%x*} h=${size#*x} filter
      case $source in
        testsrc2) filter="testsrc2=size=$size:rate=25" ;;
        scroll) filter="testsrc2=size=$size:rate=25,scroll=horizontal=0.06:vertical=0.04" ;;
        fade) filter="testsrc2=size=$size:rate=25,fade=t=in:start_frame=0:nb_frames=$frames" ;;
        interlaced) filter="testsrc2=size=${w}x$((h / 2)):rate=50,tinterlace=mode=merge" ;;
        # A moving 16x16 crop, interlaced: field pairs with downward vectors.
        interlaced-scroll) filter="testsrc2=size=64x64:rate=50,scroll=vertical=0.1:horizontal=0.03,crop=16:16:8:8,tinterlace=mode=merge" ;;
      esac
      ff -f lavfi -i "$filter" -frames:v "$frames" -pix_fmt yuv420p -f rawvideo "$yuv"
    fi
    local entropy=()
    [ "$coder" = cavlc ] && entropy=(--no-cabac)
    x264 --quiet --no-progress --threads 1 --input-res "$size" --fps 25 --frames "$frames" "${entropy[@]}" \
         "$@" -o "$dir/$coder-$name.264" "$yuv" 2>/dev/null
    check_size "$dir/$coder-$name.264"
    ff -skip_loop_filter all -flags2 +ignorecrop -i "$dir/$coder-$name.264" -fps_mode passthrough \
       -fflags +bitexact -f framemd5 "$dir/$coder-$name.framemd5"
  }

  local coder
  for coder in cavlc cabac; do
    local intra=(--keyint 1 --profile high)
    clip i-qp1 $coder testsrc2 176x144 2 "${intra[@]}" --qp 1
    clip i-qp26 $coder testsrc2 176x144 3 "${intra[@]}" --qp 26
    clip i-qp51 $coder testsrc2 176x144 3 "${intra[@]}" --qp 51
    clip i-8x8dct $coder testsrc2 176x144 3 "${intra[@]}" --qp 20 --8x8dct
    clip i-cqmjvt $coder testsrc2 176x144 3 "${intra[@]}" --qp 24 --8x8dct --cqm jvt
    clip i-chromaqp-m6 $coder testsrc2 176x144 3 "${intra[@]}" --qp 26 --chroma-qp-offset -6
    clip i-chromaqp-p6 $coder testsrc2 176x144 3 "${intra[@]}" --qp 26 --chroma-qp-offset 6
    clip i-slices3 $coder testsrc2 176x144 3 "${intra[@]}" --qp 26 --slices 3
    clip i-slicemaxmbs7 $coder testsrc2 176x144 2 "${intra[@]}" --qp 26 --slice-max-mbs 7
    clip i-16x16 $coder testsrc2 16x16 3 "${intra[@]}" --qp 20
    clip i-720x64 $coder testsrc2 720x64 2 "${intra[@]}" --qp 26
    clip i-mbaff $coder interlaced 176x144 3 "${intra[@]}" --qp 24 --tff

    local inter=(--profile high --crf 24)
    clip p-ref1 $coder testsrc2 176x144 8 "${inter[@]}" --bframes 0 --ref 1
    clip p-ref4-partitions $coder testsrc2 176x144 8 "${inter[@]}" --bframes 0 --ref 4 --partitions all --8x8dct
    clip p-weightp $coder fade 176x144 8 "${inter[@]}" --bframes 0 --ref 2 --weightp 2
    clip p-scroll $coder scroll 176x144 8 "${inter[@]}" --bframes 0 --ref 2
    clip p-16x16 $coder testsrc2 16x16 8 "${inter[@]}" --bframes 0 --ref 2
    clip b-spatial $coder testsrc2 176x144 10 "${inter[@]}" --bframes 3 --b-pyramid normal --direct spatial --ref 3
    clip b-temporal $coder testsrc2 176x144 10 "${inter[@]}" --bframes 3 --b-pyramid none --direct temporal --ref 2
    clip b-weightb $coder fade 176x144 8 "${inter[@]}" --bframes 2 --weightb --direct spatial
    clip b-partitions $coder testsrc2 176x144 8 "${inter[@]}" --bframes 2 --partitions all --8x8dct
    clip pb-mbaff $coder interlaced 176x144 6 "${inter[@]}" --bframes 2 --ref 2 --tff
    clip b-temporal-mbaff $coder interlaced 176x144 6 "${inter[@]}" --bframes 2 --ref 2 --tff --direct temporal
    clip pb-slices3 $coder testsrc2 176x144 6 "${inter[@]}" --bframes 2 --slices 3
    clip pb-slicemaxmbs1 $coder testsrc2 256x48 3 "${inter[@]}" --bframes 1 --slice-max-mbs 1
    clip pb-cqm255-qp51 $coder testsrc2 176x144 6 --profile high --qp 51 --bframes 1 --8x8dct \
         --cqm4 "$flat16" --cqm8 "$flat64"
  done
  clip pb-mbaff-16x32 cavlc interlaced-scroll 16x32 8 --profile high --crf 24 --bframes 1 --ref 2 --interlaced --tff
  clip p-constrained-intra cavlc testsrc2 176x144 4 --profile high --crf 24 --bframes 0 --constrained-intra

  local total; total=$(cat "$dir"/* | wc -c)
  if [ "$total" -ge 2097152 ]; then echo "the H.264 fixtures take $total bytes, the limit is 2 MB" >&2; exit 1; fi
}

# Streams for the kernel chains, each with ffmpeg's pictures after deblocking
# (<name>.framemd5) and without it (<name>.nodeblock.framemd5), over the whole
# coded size: baseline CAVLC; main CABAC without the 8x8 transform, 3 B-frames,
# weighted P on a fade and implicit B weights, 4 slices and filter offsets;
# high with the 8x8 transform; MBAFF. The last two without deblocking, which
# the chain does not filter for them.
section_h264chain() {
  local dir="$out/h264chain"
  mkdir -p "$dir"
  stream() {
    local name=$1 source=$2 frames=$3
    shift 3
    local yuv="$work/chain-$source-$frames.yuv" filter
    case $source in
      testsrc2) filter="testsrc2=size=176x144:rate=25" ;;
      fade) filter="testsrc2=size=176x144:rate=25,fade=t=in:start_frame=0:nb_frames=$frames" ;;
      interlaced) filter="testsrc2=size=176x72:rate=50,tinterlace=mode=merge" ;;
    esac
    [ -f "$yuv" ] || ff -f lavfi -i "$filter" -frames:v "$frames" -pix_fmt yuv420p -f rawvideo "$yuv"
    x264 --quiet --no-progress --threads 1 --input-res 176x144 --fps 25 --frames "$frames" --crf 24 "$@" \
         -o "$dir/$name.264" "$yuv" 2>/dev/null
    check_size "$dir/$name.264"
    ff -flags2 +ignorecrop -i "$dir/$name.264" -fps_mode passthrough -fflags +bitexact -f framemd5 \
       "$dir/$name.framemd5"
    ff -skip_loop_filter all -flags2 +ignorecrop -i "$dir/$name.264" -fps_mode passthrough -fflags +bitexact \
       -f framemd5 "$dir/$name.nodeblock.framemd5"
  }
  stream baseline testsrc2 8 --profile baseline --no-cabac
  stream main-fade fade 10 --profile main --no-8x8dct --bframes 3 --weightp 2 --weightb --slices 4 --deblock -1:1
  stream main testsrc2 10 --profile main --no-8x8dct --bframes 3 --weightp 2 --weightb --slices 4 --deblock -1:1
  stream high testsrc2 8 --profile high --8x8dct --no-deblock
  stream mbaff interlaced 6 --interlaced --tff --no-deblock
}

# Counts the frames of an MPEG audio stream whose header has the given mode
# (0 stereo, 1 joint stereo, 2 dual channel, 3 single channel).
count_mode_frames() {
  od -An -v -tu1 "$1" | tr -s ' \n' '\n\n' | grep -v '^$' |
    awk -v mode="$2" '{ v = $1 + 0; if (p == 255 && v >= 224) { n = 1 } else if (n == 1) { n = 2 }
                        else if (n == 2) { if (int(v / 64) == mode) c++; n = 0 }
                        p = v } END { print c + 0 }'
}

# The two references of an audio stream: 32-bit float PCM from ffmpeg's
# float decoder and from mpg123.
audio_references() {
  local stream=$1 decoder=$2
  ff -c:a "$decoder" -i "$out/$stream" -f f32le "$out/$stream.ffmpeg.f32"
  mpg123 -q -e f32 -s "$out/$stream" >"$out/$stream.mpg123.f32"
}

section_audio() {
  # Two channels that differ, so that joint stereo pays off now and then.
  local tone="0.4*sin(2*PI*440*t)+0.05*random(0)|0.3*sin(2*PI*1250*t)*sin(2*PI*3*t)+0.05*random(1)"
  ff -f lavfi -i "aevalsrc=$tone:s=48000:d=0.25" -c:a pcm_s16le "$work/tone48.wav"
  ff -f lavfi -i "aevalsrc=$tone:s=44100:d=0.4" -c:a pcm_s16le "$work/tone44.wav"

  # Layer II from ffmpeg: 48 kHz stereo at 192 kbit/s; 22.05 kHz mono at
  # 64 kbit/s (the low sampling frequencies).
  ff -i "$work/tone48.wav" -c:a mp2 -b:a 192k -fflags +bitexact -f mp2 "$out/mp2-48k-stereo-192k.mp2"
  ff -i "$work/tone48.wav" -ac 1 -ar 22050 -c:a mp2 -b:a 64k -fflags +bitexact -f mp2 "$out/mp2-22k-mono-64k.mp2"
  # Layer II from twolame: joint stereo (some frames in mode 1), dual channel,
  # and CRC-protected stereo.
  twolame --quiet -b 96 -m j "$work/tone44.wav" "$out/twolame-joint-96k.mp2"
  twolame --quiet -b 192 -m d "$work/tone48.wav" "$out/twolame-dual-192k.mp2"
  twolame --quiet -b 128 -m s -p "$work/tone48.wav" "$out/twolame-crc-128k.mp2"
  local joint; joint=$(count_mode_frames "$out/twolame-joint-96k.mp2" 1)
  if [ "$joint" -lt 2 ]; then echo "the joint-stereo fixture has only $joint mode 1 frames" >&2; exit 1; fi

  # Layer I from the tests' own frame writer.
  g++ -std=c++20 -O2 -I"$root" -o "$work/make-layer1-frames" "$root/scripts/make-layer1-frames.cpp" \
      "$root/tests/support/decoderkernels/mpegaudiohost/CMpegAudioLayer1Writer.cpp" \
      "$root/tests/support/decoderkernels/mpegaudiohost/CMpegAudioStandardTables.cpp" \
      "$root/tests/support/decoderkernels/CKernelBitWriter.cpp"
  "$work/make-layer1-frames" stereo 12 73 "$out/layer1-writer-stereo.mp1"
  "$work/make-layer1-frames" mono 12 74 "$out/layer1-writer-mono.mp1"

  for stream in mp2-48k-stereo-192k.mp2 mp2-22k-mono-64k.mp2 twolame-joint-96k.mp2 twolame-dual-192k.mp2 \
                twolame-crc-128k.mp2; do
    check_size "$out/$stream"
    audio_references "$stream" mp2float
  done
  for stream in layer1-writer-stereo.mp1 layer1-writer-mono.mp1; do
    check_size "$out/$stream"
    audio_references "$stream" mp1float
  done
}


sections=("$@")
[ ${#sections[@]} -eq 0 ] && sections=(streams mpegvideo mpeg2video audio h264 h264chain)
for section in "${sections[@]}"; do
  echo "=== $section"
  "section_$section"
done
if [ $check -eq 1 ]; then
  # Every regenerated file equals its committed copy.
  status=0
  while IFS= read -r file; do
    rel=${file#"$out"/}
    if ! cmp -s "$file" "$committed/$rel"; then echo "differs: $rel" >&2; status=1; fi
  done < <(find "$out" -type f | sort)
  [ $status -eq 0 ] && echo "every regenerated fixture equals the committed one"
  exit $status
fi
ls -l "$out"
