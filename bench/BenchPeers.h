#pragma once

// Every benchmark program measures our code beside a named peer in the same
// run. A program declares its pairs by the full run names that Google
// Benchmark prints ("BM_Ours/1048576", "BM_Peer/threads:4"); after the run it
// prints, for each pair whose two runs both ran, their times per item and the
// ratio ours / peer (below 1: ours is faster).
//
// The time per item is taken from the "items_per_second" counter when both
// runs set one (aggregate throughput for threaded runs), otherwise from the
// real (or manual) time per iteration.
//
// Lines of the form "ratio<TAB>case<TAB>value" close the output, for
// bench/ratio-table.sh.

#define PONTARO_BENCH_PEER_JOIN2(a, b) a##b
#define PONTARO_BENCH_PEER_JOIN(a, b) PONTARO_BENCH_PEER_JOIN2(a, b)

// case: the row's text in the ratio table, e.g. "CRC-32/MPEG-2 of 1 MiB vs zlib crc32".
#define PONTARO_BENCH_PEER(caseText, ours, peer) \
    static const int PONTARO_BENCH_PEER_JOIN(kBenchPeer, __LINE__) = PontaroBenchPeer(caseText, ours, peer)

int PontaroBenchPeer(const char* caseText, const char* ours, const char* peer);
