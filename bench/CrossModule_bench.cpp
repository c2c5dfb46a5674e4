// The cross-module lookups sit on every frame and device construction and
// cast of the frame libraries: a walk of a one-node list and an indirect call.
#include <benchmark/benchmark.h>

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

}  // namespace
