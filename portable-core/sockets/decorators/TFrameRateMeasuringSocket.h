#pragma once

#include <cinttypes>
#include <typeinfo>

#include "portable-core/base/NoxTypeName.h"
#include "portable-core/logging/CLogMessage.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"
#include "portable-core/text/CLogText.h"
#include "portable-core/time/LXDuration.h"
#include "portable-core/time/LXTimeStampText.h"
#include "portable-core/time/NoxWallClock.h"

// Passes every transfer through unchanged and keeps a smoothed estimate of
// the stream's frame rate on the wall clock, over windows of at least the
// window duration. Reports a new estimate to the logger when it leaves the
// tolerance band around the last report, when nothing was reported yet, or
// when the report interval has passed.
template <class Base>
class TFrameRateMeasuringSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;

    TFrameRateMeasuringSocket(const CCountedPtr<Inner>& inner, double initialRate, const char* name,
                              const CCountedPtr<CRelayLogger>& logger, double tolerance,
                              const LXDuration& reportInterval, double weight, const LXDuration& window,
                              bool verbose)
        : Base(inner), mReportInterval(reportInterval), mWindow(window), mTolerance(tolerance), mWeight(weight),
          mName(name), mLogger(logger), mLastFrameRate(initialRate), mLastReportedFrameRate(initialRate),
          mVerbose(verbose)
    {
    }
    ~TFrameRateMeasuringSocket() override { mLogger.reset(); }

    Int64 ForwardPeek(const CSocketWriteRequest& request) override
    {
        const Int64 count = request.mRequested;
        if (count > 0) {
            if (request.mPosition != kSequential)
                mPosition = request.mPosition;
            const Int64 frames = request.mBuffer.mOps ? request.mBuffer.mOps->SizeOf(request.mBuffer, count, 2)
                                                      : count;
            const int64_t now = KTAVGetWallClockNs();
            if (mVerbose && mLogger)
                Trace(request, count, frames, now);
            Measure(frames, now);
            mPosition += count;
        }
        if (request.mResult == 1)
            request.mResult = 0;
        if (request.mRequested >= 0)
            request.mTransferred = request.mRequested;
        return request.Finish();
    }

    double GetLastFrameRate() const { return mLastFrameRate; }
    double GetLastReportedFrameRate() const { return mLastReportedFrameRate; }
    const char* GetName() const
    {
        if (mName.GetText()[0] != '\0')
            return mName.GetText();
        return StripTypeKeyword(typeid(*this).name());
    }
    const CCountedPtr<CRelayLogger>& GetLogger() const { return mLogger; }
    Int64 GetPos() const { return mPosition; }

private:
    void Measure(Int64 frames, int64_t now)
    {
        if (mWindowStart == 0) {
            mWindowStart = now;
            mLastReportTime = now;
            return;
        }
        if (frames <= 0)
            return;
        mFramesInWindow += frames;
        // No time passed (or the clock went back): no estimate, which would
        // be endless or negative.
        if (now - mWindowStart < mWindow || now <= mWindowStart)
            return;
        const double measured = static_cast<double>(mFramesInWindow) / (static_cast<double>(now - mWindowStart) * 1e-9);
        const double estimate = measured * mWeight + (1.0 - mWeight) * mLastFrameRate;
        const double ratio = estimate / mLastReportedFrameRate;
        const bool report = (mReportInterval != 0 && now - mLastReportTime >= mReportInterval) ||
                            mLastReportedFrameRate <= 0 || ratio < 1.0 - mTolerance || ratio > 1.0 + mTolerance;
        if (report) {
            if (mLogger)
                RelayLoggerPrintf(mLogger, "", 3, "%s: frame rate estimate is now %.2f frames/sec.", GetName(),
                                  estimate);
            mLastReportedFrameRate = estimate;
            mLastReportTime = now;
        }
        mLastFrameRate = estimate;
        mWindowStart = now;
        mFramesInWindow = 0;
    }

    void Trace(const CSocketWriteRequest& request, Int64 count, Int64 frames, int64_t now) const
    {
        CLogMessage message(mLogger, 2, "");
        CLogText& text = message.Text();
        text.Append(GetName());
        text.AppendFormat(96, ": %" PRId64 "/%" PRId64 "/%" PRId64 " at ", mPosition, count, frames);
        LXTimeStampToString(text, now);
        text.Append(", sideband: ");
        if (request.mSidebandList)
            request.mSidebandList->Print(text);
    }

    LXDuration mReportInterval;
    LXDuration mWindow;
    double mTolerance;
    double mWeight;
    CLogText mName;
    CCountedPtr<CRelayLogger> mLogger;
    int64_t mWindowStart = 0;
    int64_t mLastReportTime = 0;
    double mLastFrameRate;
    double mLastReportedFrameRate;
    int64_t mFramesInWindow = 0;
    Int64 mPosition = 0;
    bool mVerbose;
};

extern template class TFrameRateMeasuringSocket<CDataForwardPullSocket>;
extern template class TFrameRateMeasuringSocket<CDataForwardPushSocket>;
extern template class TFrameRateMeasuringSocket<CDataForwardPumpSocket>;
extern template class TFrameRateMeasuringSocket<CSoundForwardPullSocket>;
extern template class TFrameRateMeasuringSocket<CSoundForwardPushSocket>;
extern template class TFrameRateMeasuringSocket<CSoundForwardPumpSocket>;
