// JSON parse and serialise throughput on a settings-sized document and on a
// document of about 1 MB, for our reader and writer beside nlohmann-json (the
// library a user would pick) and, for parsing, simdjson as the upper anchor.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cmath>
#include <string>

#include "BenchPeers.h"

#include "portable-core/JSON/TJSON.h"

namespace {

TJSON SettingsLike()
{
    TJSON root;
    root.SetInt("version", 3);
    // The escaped bytes are UTF-8, so reader and writer also meet non-ASCII text. A hex escape
    // swallows any hex digits after it, so the character that follows must not be 0-9 or a-f.
    root.SetString("deviceName", "Capture \xC3\xA9 HD");
    TJSON recording;
    recording.SetString("recordingFolder", "/home/user/Movies/Recordings");
    recording.SetBool("enableGOPCache", true);
    recording.SetInt("maxNumberLogFiles", 10);
    recording.SetDouble("bitRateFactor", 1.25);
    // The child is complete before it is attached, so the result does not depend on whether
    // SetMember copies or shares it. The other builders keep the same order.
    root.SetMember("recording", recording);
    TJSON encoders = TJSON::EmptyArray();
    // Twelve encoders with bit rates from 6000 to 11500. Some quality values have long texts: 0.1
    // * 3 is 0.30000000000000004 as a double.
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
    // 7000 small flat objects of five members, one for each kind of setter, so the cost lies in
    // many short keys and values rather than in depth.
    for (int i = 0; i < 7000; ++i) {
        TJSON item;
        item.SetInt("id", i);
        item.SetString("title", "Recording number " + std::to_string(i) + " \xE6\x97\xA5\xE6\x9C\xAC");
        item.SetDouble("duration", i * 1.0375);
        item.SetBool("keep", i % 3 == 0);
        // The literal does not fit in 32 bits, so the sum is done in 64 bits; adding i gives each
        // item its own date.
        item.SetDate("created", 1700000000000 + i, 100);
        items.AppendValue(item);
    }
    root.SetMember("items", items);
    return root;
}

// A document of another shape, about 1 MB: chains of objects nested 40
// deep, each level mostly numbers (an array of 40 integers and fractions),
// every eighth level with a long string (1.5 kB of text with escapes and
// non-ASCII letters).
TJSON Shaped()
{
    std::string note;
    // Whole sentences are added until the length reaches 1500, so the note ends at or somewhat
    // past that size and never in the middle of an escape or a letter.
    while (note.size() < 1500)
        note += "A long note of a recording, \"quoted\" words, tabs\t and \xC3\xA9t\xC3\xA9 letters; ";
    TJSON root;
    TJSON chains = TJSON::EmptyArray();
    for (int c = 0; c < 14; ++c) {
        TJSON inner;
        // Builds the chain from the inside out: depth 40 is made first, and each turn wraps the
        // previous level. After the loop inner holds the level with depth 1, the outermost one.
        for (int depth = 40; depth > 0; --depth) {
            TJSON level;
            TJSON numbers = TJSON::EmptyArray();
            for (int k = 0; k < 40; ++k) {
                // Twenty integers and twenty fractions alternate. For c = 1 and depth = 2, k = 4
                // gives 1000003 + 15838 + 4 = 1015845, and k = 5 gives about 0.2520015.
                if (k % 2 == 0)
                    numbers.AppendInt(int64_t(c) * 1000003 + depth * 7919 + k);
                else
                    numbers.AppendDouble(c * 0.25 + depth * 1.0e-3 + k * 3.0e-7);
            }
            level.SetMember("numbers", numbers);
            level.SetInt("depth", depth);
            // Depths 8, 16, 24, 32 and 40 carry the note: five in each chain, 70 in the document.
            if (depth % 8 == 0)
                level.SetString("note", note);
            // The innermost level has nothing to wrap; inner is still the empty value made before
            // the loop.
            if (depth < 40)
                level.SetMember("inner", inner);
            inner = level;
        }
        chains.AppendValue(inner);
    }
    root.SetMember("chains", chains);
    return root;
}

// A settings-like document of about 1 MB that is mostly doubles: mixer
// channels, each with a few named levels and a curve of 16 points whose
// values run from 1e-3 to 1e3, so that most texts take the full 17 digits and
// some an exponent.
TJSON NumberHeavy()
{
    TJSON root;
    root.SetInt("version", 3);
    root.SetDouble("masterGain", 0.75);
    TJSON channels = TJSON::EmptyArray();
    // Each channel has three single doubles and 16 curve points, 19 in all, so 2000 channels give
    // 38000 doubles beside 2000 integers and 2000 names.
    for (int i = 0; i < 2000; ++i) {
        TJSON channel;
        channel.SetString("name", "channel-" + std::to_string(i));
        channel.SetInt("input", i % 64);
        channel.SetDouble("gain", 0.5 + i * 0.001);
        // i % 21 runs from 0 to 20, so pan runs from -1.0 to 1.0 in steps of a tenth.
        channel.SetDouble("pan", (i % 21 - 10) / 10.0);
        channel.SetDouble("delaySeconds", i * 1.0e-5);
        TJSON curve = TJSON::EmptyArray();
        // The exponent k % 7 - 3 cycles from -3 to 3: k = 0 scales by 0.001, k = 6 by 1000, and k
        // = 7 by 0.001 again. The sine adds the sign and the long run of digits.
        for (int k = 0; k < 16; ++k)
            curve.AppendDouble(std::sin(i * 0.37 + k) * std::pow(10.0, k % 7 - 3));
        channel.SetMember("curve", curve);
        channels.AppendValue(channel);
    }
    root.SetMember("channels", channels);
    return root;
}

// 0: the settings-sized document; 1: the 1 MB settings-like one; 2: the
// 1 MB one of another shape; 3: the 1 MB settings-like one heavy in doubles.
const std::string& Text(int64_t which)
{
    // The first call builds all four texts, whichever is asked for, and later calls just pick one.
    // Passing a level pointer to ToString gives the indented form, so the parse rows read text
    // with whitespace in it; the compact rows pass nullptr instead.
    static const std::string small = [] { int l = 0; return SettingsLike().ToString(&l); }();
    static const std::string big = [] { int l = 0; return Large().ToString(&l); }();
    static const std::string shaped = [] { int l = 0; return Shaped().ToString(&l); }();
    static const std::string numbers = [] { int l = 0; return NumberHeavy().ToString(&l); }();
    return which == 0 ? small : which == 1 ? big : which == 2 ? shaped : numbers;
}

void BM_OurParse(benchmark::State& state)
{
    const std::string& text = Text(state.range(0));
    for (auto _ : state) {
        // The value is built and destroyed inside the iteration, so freeing the tree is timed too.
        // The nlohmann and turns rows do the same.
        TJSON value(text);
        benchmark::DoNotOptimize(value.GetNode());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannParse(benchmark::State& state)
{
    const std::string& text = Text(state.range(0));
    for (auto _ : state) {
        // parse throws on malformed text, so each document must be valid JSON for nlohmann as
        // well.
        nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_OurSerialize(benchmark::State& state)
{
    const std::string& text = Text(state.range(0));
    // Parsed once, outside the loop, so only the writing is timed.
    const TJSON value(text);
    for (auto _ : state) {
        // Starts at 0 for each write, because ToString gets a pointer to it and could change it.
        int level = 0;
        std::string out = value.ToString(&level);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannSerialize(benchmark::State& state)
{
    const std::string& text = Text(state.range(0));
    const nlohmann::json value = nlohmann::json::parse(text);
    for (auto _ : state) {
        // One tab for each level, to match the indented form of ToString.
        std::string out = value.dump(1, '\t');
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the bytes of the source text, not of the output. Both libraries are credited with the
    // same amount, so their rate ratio is purely a ratio of times.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The parser is kept from one document to the next, as its users keep it.
void BM_SimdjsonParse(benchmark::State& state)
{
    const std::string& text = Text(state.range(0));
    // simdjson may read beyond the end of its input, so it needs a padded copy; the copy is made
    // before the timing starts.
    const simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        // The element points into the parser's own memory and is valid only until the next parse,
        // so it must not be kept across iterations.
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("simdjson refused the text");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_OurSerializeCompact(benchmark::State& state)
{
    const std::string& text = Text(state.range(0));
    const TJSON value(text);
    for (auto _ : state) {
        std::string out = value.ToString(nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    // Still the size of the indented source text, though the compact output is shorter. Rates here
    // compare with BM_NlohmannDump, which counts the same way, but are not output bytes per
    // second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannDump(benchmark::State& state)
{
    const std::string& text = Text(state.range(0));
    const nlohmann::json value = nlohmann::json::parse(text);
    for (auto _ : state) {
        std::string out = value.dump();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Ours and nlohmann in turns on one document, so that both see the same
// moment of a busy machine. range(0): the document (Text); range(1): 0 parse,
// 1 compact write, 2 tab-indented write.
void BM_Turns(benchmark::State& state)
{
    const std::string& text = Text(state.range(0));
    // Both trees are built for each mode, even for the parse mode that does not use them; this
    // happens before the turns begin.
    const TJSON ours(text);
    const nlohmann::json peer = nlohmann::json::parse(text);
    {
        // The inner braces end the life of turns before the byte count is set below.
        PontaroBenchTurns turns(state, static_cast<double>(text.size()));
        for (auto _ : state) {
            switch (state.range(1)) {
            case 0:
                // Our work goes first and the peer's second in all three cases. Keep that order,
                // since the pairs at the end name our row plainly and the peer's with ":peer".
                turns.Turn(
                    [&] {
                        TJSON value(text);
                        benchmark::DoNotOptimize(value.GetNode());
                    },
                    [&] {
                        nlohmann::json value = nlohmann::json::parse(text);
                        benchmark::DoNotOptimize(value);
                    });
                break;
            case 1:
                turns.Turn(
                    [&] {
                        std::string out = ours.ToString(nullptr);
                        benchmark::DoNotOptimize(out.data());
                    },
                    [&] {
                        std::string out = peer.dump();
                        benchmark::DoNotOptimize(out.data());
                    });
                break;
            // Any value other than 0 and 1 lands here; the registration passes just 2.
            default:
                turns.Turn(
                    [&] {
                        int level = 0;
                        std::string out = ours.ToString(&level);
                        benchmark::DoNotOptimize(out.data());
                    },
                    [&] {
                        std::string out = peer.dump(1, '\t');
                        benchmark::DoNotOptimize(out.data());
                    });
                break;
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Argument: the document (Text).
BENCHMARK(BM_OurParse)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_NlohmannParse)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_SimdjsonParse)->Arg(0)->Arg(1)->Arg(2);
// The stand-alone write rows cover documents 0 and 1; writing documents 2 and 3 is measured in
// BM_Turns alone.
BENCHMARK(BM_OurSerialize)->Arg(0)->Arg(1);
BENCHMARK(BM_NlohmannSerialize)->Arg(0)->Arg(1);
BENCHMARK(BM_OurSerializeCompact)->Arg(0)->Arg(1);
BENCHMARK(BM_NlohmannDump)->Arg(0)->Arg(1);
// Four documents by three modes give twelve rows. The arguments become part of the row name:
// document 1 with mode 2 is BM_Turns/1/2/manual_time. With manual time the library uses the times
// reported from inside the loop instead of its own clock.
BENCHMARK(BM_Turns)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMillisecond);

// Each entry has a label, our row and the peer's row. The row names are plain strings, so renaming
// a function or changing its arguments means changing them here too; /1 is the value given to Arg.
PONTARO_BENCH_PEER("JSON parse of a 1 MB settings-like document vs nlohmann parse", "BM_OurParse/1",
                   "BM_NlohmannParse/1");
PONTARO_BENCH_PEER("JSON parse of a 1 MB settings-like document vs simdjson (upper anchor)", "BM_OurParse/1",
                   "BM_SimdjsonParse/1");
PONTARO_BENCH_PEER("JSON parse of a 1 MB document of deep nesting, numbers and long strings vs nlohmann parse",
                   "BM_OurParse/2", "BM_NlohmannParse/2");
PONTARO_BENCH_PEER("JSON parse of a settings-sized document vs nlohmann parse", "BM_OurParse/0",
                   "BM_NlohmannParse/0");
PONTARO_BENCH_PEER("JSON compact write of the same tree vs nlohmann dump()", "BM_OurSerializeCompact/1",
                   "BM_NlohmannDump/1");
PONTARO_BENCH_PEER("JSON compact write of a settings-sized tree vs nlohmann dump()", "BM_OurSerializeCompact/0",
                   "BM_NlohmannDump/0");
PONTARO_BENCH_PEER("JSON tab-indented write of the same tree vs nlohmann dump(1, tab)", "BM_OurSerialize/1",
                   "BM_NlohmannSerialize/1");
// In the turns entries the first number is the document and the second the mode, so /1/0 is the
// parse of document 1. One benchmark supplies both sides, told apart by the ":peer" ending.
PONTARO_BENCH_PEER("JSON parse of a 1 MB settings-like document vs nlohmann parse (turns)",
                   "BM_Turns/1/0/manual_time", "BM_Turns/1/0/manual_time:peer");
PONTARO_BENCH_PEER("JSON compact write of the same tree vs nlohmann dump() (turns)", "BM_Turns/1/1/manual_time",
                   "BM_Turns/1/1/manual_time:peer");
PONTARO_BENCH_PEER("JSON tab-indented write of the same tree vs nlohmann dump(1, tab) (turns)",
                   "BM_Turns/1/2/manual_time", "BM_Turns/1/2/manual_time:peer");
PONTARO_BENCH_PEER("JSON parse of a settings-sized document vs nlohmann parse (turns)", "BM_Turns/0/0/manual_time",
                   "BM_Turns/0/0/manual_time:peer");
PONTARO_BENCH_PEER("JSON compact write of a settings-sized tree vs nlohmann dump() (turns)",
                   "BM_Turns/0/1/manual_time", "BM_Turns/0/1/manual_time:peer");
PONTARO_BENCH_PEER("JSON tab-indented write of a settings-sized tree vs nlohmann dump(1, tab) (turns)",
                   "BM_Turns/0/2/manual_time", "BM_Turns/0/2/manual_time:peer");
PONTARO_BENCH_PEER("JSON parse of a 1 MB document of deep nesting, numbers and long strings vs nlohmann parse (turns)",
                   "BM_Turns/2/0/manual_time", "BM_Turns/2/0/manual_time:peer");
PONTARO_BENCH_PEER("JSON compact write of the deeply nested tree vs nlohmann dump() (turns)",
                   "BM_Turns/2/1/manual_time", "BM_Turns/2/1/manual_time:peer");
PONTARO_BENCH_PEER("JSON tab-indented write of the deeply nested tree vs nlohmann dump(1, tab) (turns)",
                   "BM_Turns/2/2/manual_time", "BM_Turns/2/2/manual_time:peer");
// Document 3 appears in the turns entries only, as no stand-alone row is registered for it.
PONTARO_BENCH_PEER("JSON parse of a 1 MB settings-like document heavy in doubles vs nlohmann parse (turns)",
                   "BM_Turns/3/0/manual_time", "BM_Turns/3/0/manual_time:peer");
PONTARO_BENCH_PEER("JSON compact write of the tree heavy in doubles vs nlohmann dump() (turns)",
                   "BM_Turns/3/1/manual_time", "BM_Turns/3/1/manual_time:peer");
PONTARO_BENCH_PEER("JSON tab-indented write of the tree heavy in doubles vs nlohmann dump(1, tab) (turns)",
                   "BM_Turns/3/2/manual_time", "BM_Turns/3/2/manual_time:peer");

} // namespace
