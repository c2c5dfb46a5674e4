#!/usr/bin/env bash
# The decoder kernels beside their peers, each pair decoding in turns within
# every iteration (bench/BenchTurns.h, and the H.264 matrix's "Paired" rows):
# runs each row REPETITIONS times (default 5) and prints, per row, the median
# of the repetitions' rate ratios (our pictures, macroblocks or frames per
# second over the peer's: above 1, ours is faster) and their lowest and
# highest value, with the load average before and after. ONLY, a regular
# expression, keeps the programs whose names match it.
#   bash bench/decoder-ratios.sh [build folder]     (default: build/default)
#   ONLY='h264_front|h264_chain' bash bench/decoder-ratios.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/default}/bench
repetitions=${REPETITIONS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run <program> <filter> <min time>
  [[ -z ${ONLY:-} || $1 =~ $ONLY ]] || return 0
  "$bench/$1" --benchmark_filter="$2" --benchmark_repetitions="$repetitions" --benchmark_min_time="$3" \
    --benchmark_out="$work/$1.json" --benchmark_out_format=json > /dev/null 2>&1
  # Every repetition's ratio by row: the turns' median (rate_ratio), the pair's totals (ratio)
  # or the deblocking kernel's time beside libavcodec's filter cost (kernel_vs_peer).
  jq -r '.benchmarks[] | select(.run_type == "iteration") |
         [(.run_name | sub("/manual_time$"; "")), (.rate_ratio // .ratio // .kernel_vs_peer // empty)] | @tsv' "$work/$1.json"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
{
  run mpeg2video_bench 'Turns' 2
  run mpeg1video_bench 'Turns' 1
  run mpeg_audio_bench 'turns' 1
  run h264_single_bench 'Turns|_Paired' 0.3
  run h264_single_inter_bench 'Turns' 0.3
  run h264_front_bench 'Turns' 0.3
  run h264_front_p_bench 'Turns' 0.3
  run h264_front_b_bench 'Turns' 0.3
  run h264_chain_bench 'Turns' 0.5
  run h264_backend_bench 'Turns' 0.05
  run h264_bitstream_bench 'Turns' 0.2
  run hevc_bitstream_bench 'Turns' 0.2
  run sync_search_bench 'Turns' 0.3
} > "$work/ratios.tsv"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %7s %7s %7s\n' row median lowest highest
awk -F'\t' '{ values[$1] = values[$1] " " $2; if (!($1 in order)) { order[$1] = ++n; names[n] = $1 } }
     END {
       for (i = 1; i <= n; ++i) {
         k = split(values[names[i]], v, " ");
         for (a = 1; a <= k; ++a) for (b = a + 1; b <= k; ++b) if (v[b] < v[a]) { t = v[a]; v[a] = v[b]; v[b] = t }
         median = k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2;
         printf "%-44s %7.3f %7.3f %7.3f\n", names[i], median, v[1], v[k]
       }
     }' "$work/ratios.tsv"
