/*
 * Shows how fast each side of a forwarding socket runs. ForwardBegin, ForwardAcquired and
 * ForwardPeek each store a clock reading, and ForwardEnd has Estimate turn the readings into
 * seconds per stage. Times and frames add up over a window; at its end they are blended into the
 * running estimates and compared with the last reported ones. The hooks must run in that order for
 * one transfer at a time, since they share the checkpoints without a lock.
 */
#pragma once

#include <algorithm>
#include <typeinfo>

#include "portable-core/base/NoxTypeName.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"
#include "portable-core/text/CLogText.h"
#include "portable-core/time/LXDuration.h"
#include "portable-core/time/NoxWallClock.h"

// Passes every transfer through unchanged and times it in three stages: from
// the start to the acquired block (input), from there to the end of the
// peek (conversion), and from there to the end (output). Keeps a smoothed
// throughput per stage in frames per second spent in it and reports the
// three on one line when one leaves the tolerance band, when nothing was
// reported yet, or when the report interval has passed.
template <class Base>
class TThroughputMeasuringSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;
    // The values serve as array indexes: stage k runs from checkpoint k to checkpoint k + 1. kEnd
    // only closes the output stage, so mCheckpoints has four entries and the per-stage arrays have
    // three.
    enum Stage { kInput = 0, kConversion = 1, kOutput = 2, kEnd = 3 };

    TThroughputMeasuringSocket(const CCountedPtr<Inner>& inner, const char* name,
                               const CCountedPtr<CRelayLogger>& logger, double tolerance,
                               const LXDuration& reportInterval, double weight, const LXDuration& window)
        : Base(inner), mReportInterval(reportInterval), mWindow(window), mTolerance(tolerance), mWeight(weight),
          mName(name), mLogger(logger)
    {
    }
    ~TThroughputMeasuringSocket() override { mLogger.reset(); }

    virtual void StageCheckpoint(int stage) { mCheckpoints[stage] = KTAVGetWallClockNs(); }

    // A transfer abandoned after its peek leaves nothing for the next one.
    void ForwardBegin(const CSocketRequest&) override
    {
        // A transfer that ends without showing a block must not count the
        // frames and checkpoints left by the one before.
        mTransferFrames = 0;
        StageCheckpoint(kInput);
    }
    void ForwardAcquired(const CSocketRequest&) override { StageCheckpoint(kConversion); }
    Int64 ForwardPeek(const CSocketWriteRequest& request) override
    {
        mTransferFrames = 0;
        // The peek takes the whole block: a result of 1 is cleared and the full request is marked
        // as transferred before Finish works out the return value.
        if (request.mResult == 1)
            request.mResult = 0;
        if (request.mRequested >= 0)
            request.mTransferred = request.mRequested;
        const Int64 accepted = request.Finish();
        // When nothing is accepted, mTransferFrames stays 0 and Estimate drops the transfer
        // together with its times.
        if (accepted > 0) {
            // Buffers with ops convert the accepted count themselves, so the frames measured can
            // differ from the count returned.
            const Int64 frames = request.mBuffer.mOps ? request.mBuffer.mOps->SizeOf(request.mBuffer, accepted, 2)
                                                      : accepted;
            if (frames > 0) {
                mTransferFrames = frames;
                StageCheckpoint(kOutput);
            }
        }
        return accepted;
    }
    void ForwardEnd(const CSocketRequest&, const Int64&) override { Estimate(); }

    // The stage must be kInput, kConversion or kOutput; the index is not checked.
    double GetLastThroughput(int stage) const { return mLastThroughput[stage]; }
    double GetLastReportedThroughput(int stage) const { return mLastReported[stage]; }
    static const char* GetStageName(int stage)
    {
        switch (stage) {
        case kInput:
            return "Input";
        case kConversion:
            return "Conversion";
        case kOutput:
            return "Output";
        default:
            return "<Invalid>";
        }
    }
    static double CalcThroughput(Int64 frames, double seconds)
    {
        // 4800 frames in 0.1 s give 48000. A span that is zero, or negative because the wall clock
        // was set back, gives 0 instead of a division.
        return seconds > 0 && frames > 0 ? static_cast<double>(frames) / seconds : 0.0;
    }
    const CCountedPtr<CRelayLogger>& GetLogger() const { return mLogger; }

private:
    void Estimate()
    {
        if (mTransferFrames <= 0)
            return;
        StageCheckpoint(kEnd);
        const int64_t now = mCheckpoints[kEnd];
        mFramesInWindow += mTransferFrames;
        for (int k = 0; k < 3; ++k)
            mStageSeconds[k] += static_cast<double>(mCheckpoints[k + 1] - mCheckpoints[k]) * 1e-9;
        // A start of 0 means that no window has been opened yet. The first transfer seeds the
        // estimates unblended, and its frames and seconds are kept, so they count in the first
        // window too.
        if (mWindowStart == 0) {
            mWindowStart = now;
            for (int k = 0; k < 3; ++k)
                mLastThroughput[k] = CalcThroughput(mFramesInWindow, mStageSeconds[k]);
            return;
        }
        if (now - mWindowStart < mWindow)
            return;
        double value[3];
        double largest = 1.0;
        double smallest = 1.0;
        bool anyReported = false;
        for (int k = 0; k < 3; ++k) {
            // Exponential smoothing: with weight 0.25, a window at 48000 and a previous estimate
            // of 40000 give 12000 + 30000 = 42000. A weight of 1 ignores the past.
            value[k] = CalcThroughput(mFramesInWindow, mStageSeconds[k]) * mWeight +
                       mLastThroughput[k] * (1.0 - mWeight);
            // A stage without throughput keeps the neutral ratio 1 and cannot leave the band. One
            // that has a value now but none in the last report gets 100, which is outside any
            // ordinary tolerance.
            double ratio = 1.0;
            if (value[k] > 0)
                ratio = mLastReported[k] > 0 ? value[k] / mLastReported[k] : 100.0;
            largest = std::max(largest, ratio);
            smallest = std::min(smallest, ratio);
            anyReported |= mLastReported[k] > 0;
        }
        // A report interval of 0 switches off the timed reports; the other two reasons still
        // apply.
        const bool report = (mReportInterval != 0 && now - mLastReportTime >= mReportInterval) || !anyReported ||
                            smallest < 1.0 - mTolerance || largest > 1.0 + mTolerance;
        if (report) {
            if (mLogger) {
                CLogText text;
                // Without a given name the dynamic type is used, so a derived class logs under its
                // own name.
                const char* name = mName.GetText()[0] != '\0' ? mName.GetText()
                                                              : StripTypeKeyword(typeid(*this).name());
                text.AppendCString(name);
                text.Append(": throughput estimates are now: ");
                bool first = true;
                for (int k = 0; k < 3; ++k) {
                    if (!(value[k] > 0))
                        continue;
                    if (!first)
                        text.Append(", ");
                    first = false;
                    text.AppendFormat(64, "%.3f", value[k]);
                    text.Append("fps ");
                    text.Append(GetStageName(k));
                }
                text.Append(".");
                RelayLoggerText(mLogger, "", 3, text);
            }
            // The reference values move even when there is no logger, and only on a report. Slow
            // drift therefore adds up: after a report at 40000 with tolerance 0.1, an estimate of
            // 42000 (ratio 1.05) stays silent and 44100 (1.1025) is reported.
            for (int k = 0; k < 3; ++k)
                mLastReported[k] = value[k];
            mLastReportTime = now;
        }
        // Each full window ends here, reported or not: the estimates roll forward and the sums
        // restart, so every window is measured on its own.
        for (int k = 0; k < 3; ++k) {
            mLastThroughput[k] = value[k];
            mStageSeconds[k] = 0;
        }
        mWindowStart = now;
        mFramesInWindow = 0;
    }

    LXDuration mReportInterval;
    LXDuration mWindow;
    double mTolerance;
    double mWeight;
    CLogText mName;
    CCountedPtr<CRelayLogger> mLogger;
    int64_t mWindowStart = 0;
    int64_t mLastReportTime = 0;
    double mLastThroughput[3] = {};
    double mLastReported[3] = {};
    int64_t mFramesInWindow = 0;
    double mStageSeconds[3] = {};
    int64_t mCheckpoints[4] = {};
    int64_t mTransferFrames = 0;
};

// These suppress implicit instantiation, so each base listed needs one matching explicit
// instantiation in the program.
extern template class TThroughputMeasuringSocket<CDataForwardPullSocket>;
extern template class TThroughputMeasuringSocket<CDataForwardPushSocket>;
extern template class TThroughputMeasuringSocket<CDataForwardPumpSocket>;
extern template class TThroughputMeasuringSocket<CSoundForwardPullSocket>;
extern template class TThroughputMeasuringSocket<CSoundForwardPushSocket>;
extern template class TThroughputMeasuringSocket<CSoundForwardPumpSocket>;
