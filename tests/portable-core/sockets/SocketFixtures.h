#pragma once

// Test doubles for the socket streams: a scripted memory source, a recording
// sink, a tag, a control agent and a hook-recording decorator. Frames are
// 4-byte int32 values; the source's frame i holds i (or a value given).

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/CBitstreamTag.h"
#include "portable-core/sockets/core/CAbstractControlAgent.h"
#include "portable-core/sockets/core/CDataForwardPullSocket.h"
#include "portable-core/sockets/core/CDataForwardPumpSocket.h"
#include "portable-core/sockets/core/CDataForwardPushSocket.h"
#include "portable-core/sockets/core/CDataPullSocket.h"
#include "portable-core/sockets/core/CDataPushSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sound/CFrameOps.h"

namespace socket_fixtures {

// Plain 4-byte frames of the default operations.
inline CDataTraits Int32Traits()
{
    CDataTraits traits;
    traits.mFrameSize = 4;
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    return traits;
}

inline CFramePointer FramesAt(void* data, const CDataTraits& traits = Int32Traits())
{
    CFramePointer frames;
    static_cast<CDataTraits&>(frames) = traits;
    frames.mData = data;
    return frames;
}

// F-tag: a tag whose balance entry can be set.
class CTestTag : public CBitstreamTag {
public:
    explicit CTestTag(int32_t units = 0, int32_t key = 0) : mUnits(units), mKey(key) {}
    int32_t GetBalanceUnits(int32_t* key) override
    {
        if (mUnits > 0 && key)
            *key = mKey;
        return mUnits;
    }
    int32_t mUnits;
    int32_t mKey;
};

// One scripted answer of the source or the sink; calls past the script take
// everything with success.
struct Step {
    Int64 limit = -1;     // frames at most (-1: no limit)
    int32_t result = 1;   // stored before Finish (1: none)
    bool raise = false;   // throw the int `result` instead of answering
};

struct Call {
    Int64 position;
    Int64 requested;
    std::vector<Int64> sidebands;  // positions of the entries offered (sinks)
};

// F-src: a pull source over `length` frames (frame i holds i) that reports
// its length or kSequential, with tags at chosen positions.
template <class Base = CDataPullSocket>
class TTestSource : public Base {
public:
    explicit TTestSource(Int64 length, bool knownLength = true) : mLength(length), mKnownLength(knownLength)
    {
        static_cast<CDataTraits&>(*this) = Int32Traits();
    }
    template <class... Args>
    TTestSource(Int64 length, bool knownLength, Args&&... base)
        : Base(std::forward<Args>(base)...), mLength(length), mKnownLength(knownLength)
    {
    }

    void AddTag(Int64 position, int32_t band = 0)
    {
        mTags.push_back(position);
        mBands.push_back(band);
    }

    std::deque<Step> mScript;
    std::vector<Call> mCalls;
    Int64 mLength;
    bool mKnownLength;
    Int64 mCursor = 0;
    std::vector<Int64> mTags;
    std::vector<int32_t> mBands;

protected:
    Int64 DoGetFrameCount() const override { return mKnownLength ? mLength : kSequential; }
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        mCalls.push_back({request.mPosition, request.mRequested, {}});
        Step step;
        if (!mScript.empty()) {
            step = mScript.front();
            mScript.pop_front();
        }
        if (step.raise)
            NoxThrowResult(step.result);
        const Int64 p = request.mPosition == kSequential ? mCursor : request.mPosition;
        Int64 n = std::max<Int64>(0, std::min(request.mRequested, mLength - p));
        if (step.limit >= 0)
            n = std::min(n, step.limit);
        const int32_t frameSize = this->mFrameSize;
        auto* out = static_cast<unsigned char*>(request.mBuffer.mData);
        for (Int64 i = 0; out && i < n; ++i) {
            const int32_t value = static_cast<int32_t>(p + i);
            std::memset(out + i * frameSize, 0, frameSize);
            std::memcpy(out + i * frameSize, &value, std::min<int32_t>(4, frameSize));
        }
        for (size_t t = 0; t < mTags.size(); ++t)
            if (mTags[t] >= p && mTags[t] < p + n)
                request.mSidebandList->Append({CCountedPtr<CBitstreamTag>(new CTestTag()), mTags[t], mBands[t]});
        mCursor = p + n;
        request.SetResult(step.result, n, false);
        return request.Finish();
    }
};

using CTestSource = TTestSource<CDataPullSocket>;

// F-sink: takes frames as scripted and keeps their values and entries.
class CTestSink : public CDataPushSocket {
public:
    CTestSink() { static_cast<CDataTraits&>(*this) = Int32Traits(); }

    std::deque<Step> mScript;
    std::vector<Call> mCalls;
    std::vector<int32_t> mValues;
    int mFlushes = 0;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        Call call{request.mPosition, request.mRequested, {}};
        for (int i = 0; i < request.mSidebandList->GetCount(); ++i)
            call.sidebands.push_back(request.mSidebandList->GetItem(i).mPosition);
        mCalls.push_back(call);
        Step step;
        if (!mScript.empty()) {
            step = mScript.front();
            mScript.pop_front();
        }
        if (step.raise)
            NoxThrowResult(step.result);
        Int64 n = std::max<Int64>(0, request.mRequested);
        if (step.limit >= 0)
            n = std::min(n, step.limit);
        const auto* in = static_cast<const unsigned char*>(request.mBuffer.mData);
        for (Int64 i = 0; in && i < n; ++i) {
            int32_t value;
            std::memcpy(&value, in + i * mFrameSize, 4);
            mValues.push_back(value);
        }
        request.SetResult(step.result, n, false);
        return request.Finish();
    }
    int DoFlush(bool) override
    {
        ++mFlushes;
        return 0;
    }
};

// F-agent: records the failures and waits it is handed.
class CTestControlAgent : public CAbstractControlAgent {
public:
    intptr_t BeginScope(int) override
    {
        mLog.push_back("begin");
        return 42;
    }
    void EndScope(intptr_t cookie, int) override { mLog.push_back("end " + std::to_string(cookie)); }
    int QueryState(int) override { return 0; }
    void Unblock(int) override {}
    void HandleError(int32_t code, int) override { mErrors.push_back(code); }
    bool Wait(const LXTimeStamp& due, const Int64& longest) override
    {
        mWaits.push_back({due, longest});
        return mWaitAnswer;
    }
    void Attach(void*) override { mLog.push_back("attach"); }
    void Detach(void*) override { mLog.push_back("detach"); }
    void AddDependency(void*) override {}
    void RemoveDependency(void*) override {}

    std::vector<int32_t> mErrors;
    std::vector<std::pair<LXTimeStamp, Int64>> mWaits;
    std::vector<std::string> mLog;
    bool mWaitAnswer = true;
};

// A decorator over a forward socket that records its hook calls ("begin",
// "acquired", "peek <requested>", "end <frames>", "abort") and can fail them.
template <class Base>
class THookRecorder : public Base {
public:
    template <class Inner>
    explicit THookRecorder(const Inner& inner) : Base(inner)
    {
    }

    void ForwardBegin(const CSocketRequest& request) override
    {
        mLog.push_back("begin");
        if (mBeginFailure < 0)
            request.SetResult(mBeginFailure, 0, true);
    }
    void ForwardAcquired(const CSocketRequest&) override { mLog.push_back("acquired"); }
    Int64 ForwardPeek(const CSocketWriteRequest& request) override
    {
        mLog.push_back("peek " + std::to_string(request.mRequested));
        if (mPeekFailure < 0) {
            request.SetResult(mPeekFailure, mPeekFrames, true);
            return request.Finish();
        }
        if (mPeekFrames >= 0) {
            request.SetResult(0, mPeekFrames, false);
            return request.mTransferred;
        }
        return Base::ForwardPeek(request);
    }
    void ForwardEnd(const CSocketRequest&, const Int64& frames) override
    {
        mLog.push_back("end " + std::to_string(frames));
    }
    void ForwardAbort(const CSocketRequest&) override { mLog.push_back("abort"); }

    std::vector<std::string> mLog;
    int32_t mBeginFailure = 0;
    int32_t mPeekFailure = 0;
    Int64 mPeekFrames = -1;  // frames the peek lets pass (-1: all)
};

} // namespace socket_fixtures
