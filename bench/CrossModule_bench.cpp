// The cross-module lookups sit on every frame and device construction and
// cast of the frame libraries: a walk of a one-node list and an indirect call.
// Each is timed in turns with its peer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchPeers.h"

#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/text/CLogText.h"

namespace {

class CBenchBase : public virtual CCountedObject {};
class CBenchDerived : public CBenchBase {};

class CBenchBlock : public virtual CCountedObject {
public:
    CBenchBlock(int size, int alignment) : mSize(size), mAlignment(alignment) {}
    int mSize;
    int mAlignment;
};

constexpr int kCalls = 10000;

void BM_CrossModuleCast(benchmark::State& state)
{
    CCountedPtr<CCountedObject> object(new CBenchDerived);
    PontaroBenchCallsInTurns(
        state, kCalls,
        [&] {
            CCountedPtr<CBenchBase> cast = object.DynamicCast<CBenchBase>();
            benchmark::DoNotOptimize(cast.get());
        },
        [&] {
            CCountedPtr<CBenchBase> cast(dynamic_cast<CBenchBase*>(object.get()));
            benchmark::DoNotOptimize(cast.get());
        });
}
BENCHMARK(BM_CrossModuleCast)->UseManualTime();

void BM_SafeNew(benchmark::State& state)
{
    PontaroBenchCallsInTurns(
        state, kCalls,
        [] {
            CCountedPtr<CBenchBlock> block;
            benchmark::DoNotOptimize(SafeNew(block, 64, 16));
        },
        [] {
            CCountedPtr<CBenchBlock> block(new CBenchBlock(64, 16));
            benchmark::DoNotOptimize(block.get());
        });
}
BENCHMARK(BM_SafeNew)->UseManualTime();

// Every relayed line is formatted before the default logger drops it; the
// peer: the same line formatted by snprintf into a stack area.
void BM_RelayLoggerPrintf(benchmark::State& state)
{
    const CCountedPtr<CRelayLogger>& logger = GetGlobalRelayLogger();
    PontaroBenchCallsInTurns(
        state, kCalls,
        [&] { benchmark::DoNotOptimize(RelayLoggerPrintf(logger, "origin", 4, "frame %d of %s at %lld", 12, "store", 42LL)); },
        [] {
            char line[256];
            benchmark::DoNotOptimize(std::snprintf(line, sizeof line, "frame %d of %s at %lld", 12, "store", 42LL));
            benchmark::DoNotOptimize(line);
        });
}
BENCHMARK(BM_RelayLoggerPrintf)->UseManualTime();

// The peer: the same text built in a std::string.
void BM_LogTextInline(benchmark::State& state)
{
    PontaroBenchCallsInTurns(
        state, kCalls,
        [] {
            CLogText text;
            text.Append("Pool <");
            text.AppendCString("store");
            text.AppendFormat(32, "> size %d", 30);
            benchmark::DoNotOptimize(text.GetText());
        },
        [] {
            std::string text;
            text += "Pool <";
            text += "store";
            char number[32];
            std::snprintf(number, sizeof number, "> size %d", 30);
            text += number;
            benchmark::DoNotOptimize(text.data());
        });
}
BENCHMARK(BM_LogTextInline)->UseManualTime();

PONTARO_BENCH_PEER("cross-module cast vs dynamic_cast", "BM_CrossModuleCast/manual_time",
                   "BM_CrossModuleCast/manual_time:peer");
PONTARO_BENCH_PEER("SafeNew vs plain new", "BM_SafeNew/manual_time", "BM_SafeNew/manual_time:peer");
PONTARO_BENCH_PEER("relay logger line vs snprintf", "BM_RelayLoggerPrintf/manual_time",
                   "BM_RelayLoggerPrintf/manual_time:peer");
PONTARO_BENCH_PEER("inline log text vs std::string", "BM_LogTextInline/manual_time",
                   "BM_LogTextInline/manual_time:peer");

}  // namespace
