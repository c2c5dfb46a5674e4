// The cross-module lookups sit on every frame and device construction and
// cast of the frame libraries: a walk of a one-node list and an indirect call.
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

void BM_CrossModuleCast(benchmark::State& state)
{
    CCountedPtr<CCountedObject> object(new CBenchDerived);
    for (auto _ : state) {
        CCountedPtr<CBenchBase> cast = object.DynamicCast<CBenchBase>();
        benchmark::DoNotOptimize(cast.get());
    }
}
BENCHMARK(BM_CrossModuleCast);

void BM_PlainDynamicCast(benchmark::State& state)
{
    CCountedPtr<CCountedObject> object(new CBenchDerived);
    for (auto _ : state) {
        CCountedPtr<CBenchBase> cast(dynamic_cast<CBenchBase*>(object.get()));
        benchmark::DoNotOptimize(cast.get());
    }
}
BENCHMARK(BM_PlainDynamicCast);

void BM_SafeNew(benchmark::State& state)
{
    for (auto _ : state) {
        CCountedPtr<CBenchBlock> block;
        benchmark::DoNotOptimize(SafeNew(block, 64, 16));
    }
}
BENCHMARK(BM_SafeNew);

void BM_PlainNew(benchmark::State& state)
{
    for (auto _ : state) {
        CCountedPtr<CBenchBlock> block(new CBenchBlock(64, 16));
        benchmark::DoNotOptimize(block.get());
    }
}
BENCHMARK(BM_PlainNew);

// Every relayed line is formatted before the default logger drops it.
void BM_RelayLoggerPrintf(benchmark::State& state)
{
    const CCountedPtr<CRelayLogger>& logger = GetGlobalRelayLogger();
    for (auto _ : state)
        benchmark::DoNotOptimize(RelayLoggerPrintf(logger, "origin", 4, "frame %d of %s at %lld", 12, "store", 42LL));
}
BENCHMARK(BM_RelayLoggerPrintf);

void BM_LogTextInline(benchmark::State& state)
{
    for (auto _ : state) {
        CLogText text;
        text.Append("Pool <");
        text.AppendCString("store");
        text.AppendFormat(32, "> size %d", 30);
        benchmark::DoNotOptimize(text.GetText());
    }
}
BENCHMARK(BM_LogTextInline);

// The peers of the two log texts: the same line formatted by snprintf into a
// stack area, and built in a std::string.
void BM_Snprintf(benchmark::State& state)
{
    for (auto _ : state) {
        char line[256];
        benchmark::DoNotOptimize(std::snprintf(line, sizeof line, "frame %d of %s at %lld", 12, "store", 42LL));
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_Snprintf);

void BM_StdStringAppend(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text;
        text += "Pool <";
        text += "store";
        char number[32];
        std::snprintf(number, sizeof number, "> size %d", 30);
        text += number;
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_StdStringAppend);

PONTARO_BENCH_PEER("cross-module cast vs dynamic_cast", "BM_CrossModuleCast", "BM_PlainDynamicCast");
PONTARO_BENCH_PEER("SafeNew vs plain new", "BM_SafeNew", "BM_PlainNew");
PONTARO_BENCH_PEER("relay logger line vs snprintf", "BM_RelayLoggerPrintf", "BM_Snprintf");
PONTARO_BENCH_PEER("inline log text vs std::string", "BM_LogTextInline", "BM_StdStringAppend");

}  // namespace
