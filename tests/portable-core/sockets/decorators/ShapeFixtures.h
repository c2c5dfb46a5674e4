#pragma once

// Test doubles for the stream-shape decorators: a source and a sink of
// 4-byte frames (frame i holds i) in data and sound forms, and the rig that
// runs a decorator in each of its directions (pull, push, pump; data and
// sound), so one test covers every instance of a decorator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/CBitstreamTag.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/adapters/CSoundAdapterFactory.h"
#include "portable-core/sockets/adapters/CSoundForwardPumpSocket.h"
#include "portable-core/sockets/adapters/CSoundPumpSocket.h"
#include "portable-core/sockets/core/CDataForwardPullSocket.h"
#include "portable-core/sockets/core/CDataForwardPumpSocket.h"
#include "portable-core/sockets/core/CDataForwardPushSocket.h"
#include "portable-core/sockets/core/CDataPumpSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/core/CSoundForwardPullSocket.h"
#include "portable-core/sockets/core/CSoundForwardPushSocket.h"
#include "portable-core/sound/CFrameOps.h"
#include "portable-core/sound/CResamplingQuality.h"

namespace shape_fixtures {

// Sound pumps adapt their source to their sink through the installed factory.
class CInstallSoundAdapters : public testing::Environment {
public:
    void SetUp() override { CSoundAdapterFactory::Install(); }
};
inline testing::Environment* const kInstalledSoundAdapters =
    testing::AddGlobalTestEnvironment(new CInstallSoundAdapters);

// 4-byte float mono frames, the sound form of the int32 frames.
inline CSoundTraits MonoFloat(int rate = 48000) { return CSoundTraits(6, 1, rate); }

inline CDataTraits PlainTraits(int32_t frameSize)
{
    CDataTraits traits;
    traits.mFrameSize = frameSize;
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    return traits;
}

inline CFramePointer FramesAt(void* data, const CDataTraits& traits = PlainTraits(4))
{
    CFramePointer frames;
    static_cast<CDataTraits&>(frames) = traits;
    frames.mData = data;
    return frames;
}

// F-tag with a balance entry: `units` at position `key`.
class CBalanceTag : public CBitstreamTag {
public:
    CBalanceTag(int32_t units, int32_t key) : mUnits(units), mKey(key) {}
    int32_t GetBalanceUnits(int32_t* key) override
    {
        if (key)
            *key = mKey;
        return mUnits;
    }
    int32_t mUnits;
    int32_t mKey;
};

// One scripted answer; calls past the script take all with success.
struct Step {
    Int64 limit = -1;    // frames at most (-1: no limit)
    int32_t result = 1;  // stored before Finish (1: none)
};

struct Call {
    Int64 position;
    Int64 requested;
    std::vector<Int64> entries;  // positions of the entries offered (sinks)
    int32_t auxType = 0;
    intptr_t auxPar = 0;
};

inline Step Next(std::deque<Step>& script)
{
    Step step;
    if (!script.empty()) {
        step = script.front();
        script.pop_front();
    }
    return step;
}

// F-src over `length` frames, frame i holding i in its first bytes. With
// `everyFrame` each frame carries an entry whose tag deposits `units` at the
// frame's position. Sequential reads with `relative` report read-relative
// entry positions.
template <class Base>
class TShapeSource : public Base {
public:
    template <class... Args>
    explicit TShapeSource(Int64 length, Args&&... base) : Base(std::forward<Args>(base)...), mLength(length)
    {
    }

    std::deque<Step> mScript;
    std::vector<Call> mCalls;
    Int64 mLength;
    Int64 mCursor = 0;
    bool mEveryFrame = true;
    bool mRelative = false;
    int32_t mUnits = 0;

protected:
    Int64 DoGetFrameCount() const override { return mLength; }
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        mCalls.push_back({request.mPosition, request.mRequested, {}, request.mAuxParType, request.mAuxPar});
        const Step step = Next(mScript);
        const bool sequential = request.mPosition == kSequential;
        const Int64 p = sequential ? mCursor : request.mPosition;
        Int64 n = std::max<Int64>(0, std::min(request.mRequested, mLength - p));
        if (step.limit >= 0)
            n = std::min(n, step.limit);
        const int32_t size = this->mFrameSize;
        auto* out = static_cast<unsigned char*>(request.mBuffer.mData);
        for (Int64 i = 0; out && i < n; ++i) {
            const int32_t value = static_cast<int32_t>(p + i);
            std::memset(out + i * size, 0, size);
            std::memcpy(out + i * size, &value, std::min<int32_t>(4, size));
        }
        for (Int64 i = 0; mEveryFrame && i < n; ++i) {
            const Int64 at = sequential && mRelative ? i : p + i;
            request.mSidebandList->Append(
                {CCountedPtr<CBitstreamTag>(new CBalanceTag(mUnits, static_cast<int32_t>(p + i))), at, 0});
        }
        mCursor = p + n;
        request.SetResult(step.result, n, false);
        return request.Finish();
    }
};

// F-sink: takes frames as scripted and keeps their values and entries.
template <class Base>
class TShapeSink : public Base {
public:
    template <class... Args>
    explicit TShapeSink(Args&&... base) : Base(std::forward<Args>(base)...)
    {
    }

    std::deque<Step> mScript;
    std::vector<Call> mCalls;
    std::vector<int32_t> mValues;
    int mFlushes = 0;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        Call call{request.mPosition, request.mRequested, {}, request.mAuxParType, request.mAuxPar};
        for (int i = 0; request.mSidebandList && i < request.mSidebandList->GetCount(); ++i)
            call.entries.push_back(request.mSidebandList->GetItem(i).mPosition);
        mCalls.push_back(call);
        const Step step = Next(mScript);
        Int64 n = std::max<Int64>(0, request.mRequested);
        if (step.limit >= 0)
            n = std::min(n, step.limit);
        const auto* in = static_cast<const unsigned char*>(request.mBuffer.mData);
        for (Int64 i = 0; in && i < n; ++i) {
            int32_t value = 0;
            std::memcpy(&value, in + i * this->mFrameSize, std::min<int32_t>(4, this->mFrameSize));
            mValues.push_back(value);
        }
        request.SetResult(step.result, n, false);
        return request.Finish();
    }
    int DoFlush(bool) override { return ++mFlushes, 0; }
};

using CDataShapeSource = TShapeSource<CDataPullSocket>;
using CSoundShapeSource = TShapeSource<CSoundPullSocket>;
using CDataShapeSink = TShapeSink<CDataPushSocket>;
using CSoundShapeSink = TShapeSink<CSoundPushSocket>;

inline CCountedPtr<CDataShapeSource> MakeDataSource(Int64 length, int32_t frameSize = 4)
{
    CCountedPtr<CDataShapeSource> source(new CDataShapeSource(length));
    static_cast<CDataTraits&>(*source) = PlainTraits(frameSize);
    return source;
}
inline CCountedPtr<CSoundShapeSource> MakeSoundSource(Int64 length)
{
    return CCountedPtr<CSoundShapeSource>(new CSoundShapeSource(length, MonoFloat()));
}
inline CCountedPtr<CDataShapeSink> MakeDataSink(int32_t frameSize = 4)
{
    CCountedPtr<CDataShapeSink> sink(new CDataShapeSink());
    static_cast<CDataTraits&>(*sink) = PlainTraits(frameSize);
    return sink;
}
inline CCountedPtr<CSoundShapeSink> MakeSoundSink(int rate = 48000)
{
    return CCountedPtr<CSoundShapeSink>(new CSoundShapeSink(MonoFloat(rate)));
}

// What one run through a decorator moved.
struct Outcome {
    Int64 moved = 0;           // frames the caller was told moved
    int32_t result = 1;        // the caller's result
    std::vector<int32_t> far;  // values at the far end: the reader's buffer or the sink
};

enum class Way { kPull, kPush, kPump };

// One direction of a decorator: the forward base, the inner socket built over
// a source of `length` frames or a sink, and a run that moves them in blocks.
template <class Forward, class SourceBase, class SinkBase, Way kWay>
struct TDirection {
    using Base = Forward;
    using Source = TShapeSource<SourceBase>;
    using Sink = TShapeSink<SinkBase>;
    static constexpr Way kKind = kWay;
    static constexpr bool kSound = std::is_same_v<SourceBase, CSoundPullSocket>;

    static CCountedPtr<Source> NewSource(Int64 length)
    {
        if constexpr (kSound)
            return MakeSoundSource(length);
        else
            return MakeDataSource(length);
    }
    static CCountedPtr<Sink> NewSink()
    {
        if constexpr (kSound)
            return MakeSoundSink();
        else
            return MakeDataSink();
    }
    // A push socket that must be refused as a copy of this stream.
    static CCountedPtr<SinkBase> Mismatched()
    {
        if constexpr (kSound)
            return CCountedPtr<SinkBase>(MakeSoundSink(44100).get());
        else
            return CCountedPtr<SinkBase>(MakeDataSink(2).get());
    }

    CCountedPtr<Source> source = NewSource(0);
    CCountedPtr<Sink> sink = NewSink();

    // The socket the decorator wraps: the source (pull), the sink (push) or a
    // pump from the one into the other.
    auto Inner(Int64 length, Int64 block)
    {
        source = NewSource(length);
        if constexpr (kWay == Way::kPull) {
            return CCountedPtr<SourceBase>(source.get());
        } else if constexpr (kWay == Way::kPush) {
            return CCountedPtr<SinkBase>(sink.get());
        } else if constexpr (kSound) {
            return CCountedPtr<CSoundPumpSocket>(new CSoundPumpSocket(CCountedPtr<CSoundPullSocket>(source.get()),
                                                                      CCountedPtr<CSoundPushSocket>(sink.get()),
                                                                      CResamplingQuality{}, block, nullptr, "p"));
        } else {
            return CCountedPtr<CDataPumpSocket>(new CDataPumpSocket(CCountedPtr<CDataPullSocket>(source.get()),
                                                                    CCountedPtr<CDataPushSocket>(sink.get()), block,
                                                                    nullptr, false, "p"));
        }
    }

    // Moves `length` frames through the decorator in blocks; the push form
    // writes frames 0.. with an entry on each.
    template <class Decorator>
    Outcome Run(Decorator& decorator, Int64 length, Int64 block)
    {
        Outcome outcome;
        if constexpr (kWay == Way::kPull) {
            std::vector<int32_t> buffer(length);
            Int64 done = 0;
            while (done < length) {
                const Int64 n = std::min(block, length - done);
                CSocketReadRequest request(done, n, FramesAt(buffer.data() + done, decorator));
                const Int64 got = decorator.Read(request);
                outcome.moved += got;
                outcome.result = request.mResult;
                done += n;
                if (request.mResult != 0)
                    break;
            }
            outcome.far.assign(buffer.begin(), buffer.begin() + outcome.moved);
        } else if constexpr (kWay == Way::kPush) {
            std::vector<int32_t> data(length);
            for (Int64 i = 0; i < length; ++i)
                data[i] = static_cast<int32_t>(i);
            Int64 done = 0;
            while (done < length) {
                const Int64 n = std::min(block, length - done);
                CSidebandList entries;
                for (Int64 i = 0; i < n; ++i)
                    entries.Append({CCountedPtr<CBitstreamTag>(new CBalanceTag(source->mUnits,
                                                                              static_cast<int32_t>(done + i))),
                                    done + i, 0});
                CSocketWriteRequest request(done, n, FramesAt(data.data() + done, decorator), 0,
                                            kLXTimeStampUnlimited, &entries);
                const Int64 put = decorator.Write(request);
                outcome.moved += put;
                outcome.result = request.mResult;
                done += n;
                if (request.mResult != 0)
                    break;
            }
            outcome.far = sink->mValues;
        } else {
            CSocketRequest request(false, 0, length, CFramePointer{});
            outcome.moved = decorator.Pump(request, 0);
            outcome.result = request.mResult;
            outcome.far = sink->mValues;
        }
        return outcome;
    }
};

using DataPull = TDirection<CDataForwardPullSocket, CDataPullSocket, CDataPushSocket, Way::kPull>;
using DataPush = TDirection<CDataForwardPushSocket, CDataPullSocket, CDataPushSocket, Way::kPush>;
using DataPump = TDirection<CDataForwardPumpSocket, CDataPullSocket, CDataPushSocket, Way::kPump>;
using SoundPull = TDirection<CSoundForwardPullSocket, CSoundPullSocket, CSoundPushSocket, Way::kPull>;
using SoundPush = TDirection<CSoundForwardPushSocket, CSoundPullSocket, CSoundPushSocket, Way::kPush>;
using SoundPump = TDirection<CSoundForwardPumpSocket, CSoundPullSocket, CSoundPushSocket, Way::kPump>;

using AllDirections = testing::Types<DataPull, DataPush, DataPump, SoundPull, SoundPush, SoundPump>;
using PullDirections = testing::Types<DataPull, SoundPull>;
using PushDirections = testing::Types<DataPush, SoundPush>;

struct DirectionNames {
    template <class T>
    static std::string GetName(int)
    {
        const char* way = T::kKind == Way::kPull ? "Pull" : T::kKind == Way::kPush ? "Push" : "Pump";
        return std::string(T::kSound ? "Sound" : "Data") + way;
    }
};

inline std::vector<int32_t> Iota(Int64 from, Int64 count)
{
    std::vector<int32_t> values(count);
    for (Int64 i = 0; i < count; ++i)
        values[i] = static_cast<int32_t>(from + i);
    return values;
}

inline std::vector<Int64> Positions(const CSidebandList& list)
{
    std::vector<Int64> positions;
    for (int i = 0; i < list.GetCount(); ++i)
        positions.push_back(list.GetItem(i).mPosition);
    return positions;
}

inline std::vector<Int64> Span(Int64 from, Int64 count)
{
    std::vector<Int64> positions(count);
    for (Int64 i = 0; i < count; ++i)
        positions[i] = from + i;
    return positions;
}

} // namespace shape_fixtures
