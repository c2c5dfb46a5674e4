// JSON parse and serialise throughput on a settings-sized document and on a
// document of about 1 MB, for our reader and writer and for nlohmann-json.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <string>

#include "portable-core/JSON/TJSON.h"

namespace {

TJSON SettingsLike()
{
    TJSON root;
    root.SetInt("version", 3);
    root.SetString("deviceName", "Capture \xC3\xA9 HD");
    TJSON recording;
    recording.SetString("recordingFolder", "/home/user/Movies/Recordings");
    recording.SetBool("enableGOPCache", true);
    recording.SetInt("maxNumberLogFiles", 10);
    recording.SetDouble("bitRateFactor", 1.25);
    root.SetMember("recording", recording);
    TJSON encoders = TJSON::EmptyArray();
    for (int i = 0; i < 12; ++i) {
        TJSON encoder;
        encoder.SetString("name", "encoder-" + std::to_string(i));
        encoder.SetInt("bitRateKbps", 6000 + i * 500);
        encoder.SetDouble("quality", 0.1 * i);
        encoder.SetBool("enabled", i % 2 == 0);
        TJSON limits = TJSON::EmptyArray();
        for (int k = 0; k < 4; ++k)
            limits.AppendInt(1000 * k);
        encoder.SetMember("limits", limits);
        encoders.AppendValue(encoder);
    }
    root.SetMember("encoders", encoders);
    return root;
}

TJSON Large()
{
    TJSON root;
    TJSON items = TJSON::EmptyArray();
    for (int i = 0; i < 7000; ++i) {
        TJSON item;
        item.SetInt("id", i);
        item.SetString("title", "Recording number " + std::to_string(i) + " \xE6\x97\xA5\xE6\x9C\xAC");
        item.SetDouble("duration", i * 1.0375);
        item.SetBool("keep", i % 3 == 0);
        item.SetDate("created", 1700000000000 + i, 100);
        items.AppendValue(item);
    }
    root.SetMember("items", items);
    return root;
}

const std::string& Text(bool large)
{
    static const std::string small = [] { int l = 0; return SettingsLike().ToString(&l); }();
    static const std::string big = [] { int l = 0; return Large().ToString(&l); }();
    return large ? big : small;
}

void BM_OurParse(benchmark::State& state)
{
    const std::string& text = Text(state.range(0) != 0);
    for (auto _ : state) {
        TJSON value(text);
        benchmark::DoNotOptimize(value.GetNode());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannParse(benchmark::State& state)
{
    const std::string& text = Text(state.range(0) != 0);
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_OurSerialize(benchmark::State& state)
{
    const std::string& text = Text(state.range(0) != 0);
    const TJSON value(text);
    for (auto _ : state) {
        int level = 0;
        std::string out = value.ToString(&level);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannSerialize(benchmark::State& state)
{
    const std::string& text = Text(state.range(0) != 0);
    const nlohmann::json value = nlohmann::json::parse(text);
    for (auto _ : state) {
        std::string out = value.dump(1, '\t');
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Argument 0: the settings-sized document; 1: the document of about 1 MB.
BENCHMARK(BM_OurParse)->Arg(0)->Arg(1);
BENCHMARK(BM_NlohmannParse)->Arg(0)->Arg(1);
BENCHMARK(BM_OurSerialize)->Arg(0)->Arg(1);
BENCHMARK(BM_NlohmannSerialize)->Arg(0)->Arg(1);

} // namespace
