// The GOP cache of KTAVMultiplexer (mode 1): whole GOPs written when the
// next key frame arrives, missing pictures repaired, audio and video kept
// within a few frames of each other, each GOP reported to the recording log.

#include "engine/containers/KTAVMultiplexer.h"

#include "engine/containers/KTAVDataBufferShadow.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/manager/KTAVManager.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int kVideoPin = 0;
constexpr int kAudioPin = 1;
constexpr int64_t kVideoTolerance = 2000;
constexpr int64_t kReportInterval = 60000000;
// The first key frame and the two GOPs after it.
constexpr int32_t kKeyFramesBeforeVideoAlone = 3;
const char* const kIndent = "            ";

std::string TimeText(int64_t microseconds) { return KTAVTimestamp(microseconds).ToString(); }

double Seconds(int64_t microseconds) { return static_cast<double>(microseconds) / 1000000.0; }

} // namespace

void KTAVMultiplexer::Report(int level, const char* format, ...)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    std::shared_ptr<KTAVFileLogger> logger = manager ? manager->GetFileLogger() : nullptr;
    if (!logger)
        return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    logger->Log(level, "%s", text);
}

std::string KTAVMultiplexer::FormatTotals(const KTAVMultiplexerTotals& totals)
{
    return "Video: " + TimeText(totals.videoDuration.GetMicroseconds()) +
           " / Audio: " + TimeText(totals.audioDuration.GetMicroseconds()) + " / Diff (V-A): " +
           TimeText((totals.videoDuration - totals.audioDuration).GetMicroseconds());
}

KTAVResult KTAVMultiplexer::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int pinIndex,
                                                     KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult(KTAVResult::ErrNotInitialized);
    // Counted before the state is looked at, so that a stop that has left
    // Running can wait for this delivery to end.
    mDeliveriesInside.fetch_add(1);
    struct Leave {
        std::atomic<int32_t>& count;
        ~Leave() { count.fetch_sub(1); }
    } leave{mDeliveriesInside};
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult(KTAVResult::ErrInvalidState);
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    KTAVResult result(KTAVResult::ErrNoData);
    if (!mEnabled.load())
        return result;
    if (pinIndex != kVideoPin)
        KTAVAssertionFailed();
    ++mKeyFramesSeen;
    if (mGOPLength < KTAVDuration(0)) {
        KTAVMediaBufferPtr oldest;
        if (PullFromInputPin(kVideoPin, &oldest, false).Succeeded() && oldest)
            mGOPLength = buffer->GetTimestamp() - oldest->GetTimestamp();
    }
    if (!mPendingKeyFrame.empty()) {
        if (mPendingKeyFrame.size() > 1)
            KTAVAssertionFailed();
        const KTAVMediaBufferPtr pending = mPendingKeyFrame.front();
        result = FlushGOP(pending, mGOPLength);
        mGOPLength = buffer->GetTimestamp() - pending->GetTimestamp();
        mPendingKeyFrame.pop_front();
    }
    mPendingKeyFrame.push_back(buffer);
    return result;
}

KTAVResult KTAVMultiplexer::ReadAudioFrameDuration()
{
    KTAVMediaBufferPtr oldest;
    if (!PullFromInputPin(kAudioPin, &oldest, false).Succeeded() || !oldest)
        return KTAVResult(KTAVResult::ErrInvalidState);
    mAudioFrameDuration = oldest->GetDuration();
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVMultiplexer::CollectGOPBuffers(int index, KTAVTimestamp start, KTAVTimestamp end,
                                              std::vector<KTAVMediaBufferPtr>& list)
{
    KTAVMediaBufferPtr oldest;
    KTAVResult result = PullFromInputPin(index, &oldest, false);
    if (!result.Succeeded())
        return result;
    const int64_t d = oldest ? oldest->GetDuration().GetMicroseconds() : 0;
    const int64_t tolerance = index == kVideoPin ? kVideoTolerance : d / 2;
    int64_t previous = -1;
    bool gap = false;
    for (;;) {
        KTAVMediaBufferPtr buffer;
        // The closing key frame opens the next GOP and stays queued, also
        // when a missing or early picture before it leaves the loop going:
        // taken here it would be dropped after the gap, or written as this
        // GOP's last picture for the balancing to remove, and the next GOP
        // would start without its key frame.
        if (index == kVideoPin) {
            KTAVMediaBufferPtr next;
            if (PullFromInputPin(index, &next, false).Succeeded() && next
                && next->GetTimestamp().GetMicroseconds() >= end.GetMicroseconds() - kVideoTolerance)
                break;
        }
        result = PullFromInputPin(index, &buffer, true);
        if (!result.Succeeded() || !buffer) {
            if (result.GetCode() == KTAVResult::ErrNoData)
                result = KTAVResult(KTAVResult::OkButIncomplete);
            break;
        }
        const int64_t t = buffer->GetTimestamp().GetMicroseconds();
        if (t > start.GetMicroseconds() - tolerance) {
            if (index == kVideoPin && previous >= 0 && d > 0 && t - previous >= 2 * d)
                gap = true;
            if (!gap)
                list.push_back(buffer);
        }
        previous = t;
        // Video ends with the picture before the closing key frame, which
        // stays queued for the next GOP; audio with the frame that reaches
        // the end.
        const int64_t last = index == kVideoPin ? end.GetMicroseconds() - d - kVideoTolerance
                                                : end.GetMicroseconds() - d + kVideoTolerance;
        if (!(t < last))
            break;
    }
    return result;
}

void KTAVMultiplexer::StartFollowers(KTAVTimestamp gopStart, KTAVTimestamp gopEnd)
{
    const KTAVTimestamp startTime = mFirstGOPIgnored ? gopStart : gopEnd;
    std::vector<std::weak_ptr<KTAVTracksyncInterface>> partners;
    {
        CNoxThreadMutexLocker lock(mPartnerMutex);
        partners = mPartners;
    }
    for (const auto& weak : partners) {
        auto partner = weak.lock();
        if (!partner || partner->IsMultiplexerEnabled())
            continue;
        partner->DropBuffersBefore(gopEnd);
        partner->StartAtTimestamp(startTime);
    }
}

KTAVResult KTAVMultiplexer::FlushGOP(KTAVMediaBufferPtr keyFrame, KTAVDuration gopLength)
{
    return FlushGOPBuffers(keyFrame, gopLength, nullptr);
}

KTAVResult KTAVMultiplexer::FlushGOPBuffers(const KTAVMediaBufferPtr& keyFrame, KTAVDuration gopLength,
                                            std::vector<KTAVMediaBufferPtr>* tailVideo)
{
    const bool tail = tailVideo != nullptr;
    if (mMultiplexMode != 1)
        KTAVAssertionFailed();
    if (!mPins[kVideoPin] || !mPins[kAudioPin])
        return KTAVResult(KTAVResult::ErrNullPointer);
    if (!keyFrame) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    KTAVResult result(KTAVResult::Ok);
    const KTAVDuration dv = keyFrame->GetDuration();
    mVideoFrameDuration = dv;
    if (ReadAudioFrameDuration().Succeeded())
        mAudioSeen = true;
    // Without any audio two GOPs after the first key frame the recording goes
    // on with video alone; audio that comes later is balanced in by silence.
    // Waiting for audio instead would fail every flush on a zero audio frame
    // duration and write nothing, while the full video queue drops pictures.
    const bool videoAlone = !mAudioSeen && mKeyFramesSeen >= kKeyFramesBeforeVideoAlone;
    if (videoAlone && !mVideoAlone) {
        mVideoAlone = true;
        Report(0, "    | No audio after two GOPs: writing video alone");
    }
    const KTAVDuration da = mAudioFrameDuration;
    const KTAVTimestamp gopEnd = keyFrame->GetTimestamp();
    const KTAVTimestamp gopStart = gopEnd - gopLength;
    if (gopEnd.GetMicroseconds() < 0 || gopStart.GetMicroseconds() < 0 || gopLength < KTAVDuration(1) ||
        dv < KTAVDuration(1) || (!videoAlone && da < KTAVDuration(1))) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrUnknown);
    }

    std::vector<KTAVMediaBufferPtr> video;
    std::vector<KTAVMediaBufferPtr> audio;
    if (tail)
        video.swap(*tailVideo);
    else
        result = CollectGOPBuffers(kVideoPin, gopStart, gopEnd, video);
    if (result.Succeeded() && !videoAlone)
        result = CollectGOPBuffers(kAudioPin, gopStart, gopEnd, audio);
    if (video.empty() && audio.empty())
        return KTAVResult(KTAVResult::OkNoDataChanged);

    if (!tail && mGOPCounter++ < 1) {
        Report(1, "    | Ignore first GOP %d video, %d audio, GOP %d ms", static_cast<int>(video.size()),
               static_cast<int>(audio.size()), static_cast<int>(gopLength.GetMicroseconds() / 1000));
        mFirstGOPIgnored = true;
        return KTAVResult(KTAVResult::OkNoDataChanged);
    }

    StartFollowers(gopStart, gopEnd);
    mFirstGOPIgnored = false;
    if (mFirstWrittenTimestamp.GetMicroseconds() < 0)
        mFirstWrittenTimestamp = gopEnd;

    if (!mFirstGOPWritten) {
        mFirstGOPWritten = true;
        KTAVMediaBufferPtr silent;
        if (!videoAlone)
            result = CreateSilentAudioBuffer(da, &silent);
        if (!video.empty() && result.Succeeded()) {
            Report(2, "    | Send extra I-Frame as format notification");
            auto first = std::dynamic_pointer_cast<KTAVCompressedData>(video.front());
            if (MultiplexVideoBuffer(first).Succeeded() && silent) {
                const int n = static_cast<int>(((static_cast<double>(dv.GetMicroseconds()) / 1000000.0) * 1.5) /
                                               (static_cast<double>(da.GetMicroseconds()) / 1000000.0));
                auto silentData = std::dynamic_pointer_cast<KTAVCompressedData>(silent);
                for (int i = 0; i < n; ++i)
                    MultiplexAudioBuffer(silentData);
            }
        }
    }

    // Pictures missing at the end of the GOP become copies of the closing key
    // frame; a shortfall of one is left alone.
    const int32_t replaced =
        tail ? 0
             : static_cast<int32_t>(gopLength.GetMicroseconds() / dv.GetMicroseconds()) -
                   static_cast<int32_t>(video.size());
    if (replaced >= 2) {
        int64_t v = gopEnd.GetMicroseconds() - static_cast<int32_t>(dv.GetMicroseconds() * replaced);
        for (int32_t i = 0; i < replaced; ++i) {
            auto copy = KTAVDataBufferShadow::Make(keyFrame);
            copy->SetTimestamp(KTAVTimestamp(v + dv.GetMicroseconds()));
            v += dv.GetMicroseconds();
            video.push_back(copy);
        }
    }
    // Audio that started late covers the GOP once it reaches back to its start.
    const bool audioCoversGOP =
        !audio.empty() && audio.front()->GetTimestamp() <= gopStart + mAudioFrameDuration;
    const KTAVResult written = WriteGOP(keyFrame, gopLength, replaced, video, audio, tail, audioCoversGOP);
    return written.GetCode() == KTAVResult::Ok ? result : written;
}

KTAVResult KTAVMultiplexer::WriteGOP(const KTAVMediaBufferPtr& keyFrame, KTAVDuration gopLength, int32_t replaced,
                                     std::vector<KTAVMediaBufferPtr>& video, std::vector<KTAVMediaBufferPtr>& audio,
                                     bool tail, bool audioCoversGOP)
{
    const int64_t dv = mVideoFrameDuration.GetMicroseconds();
    const int64_t da = mAudioFrameDuration.GetMicroseconds();
    KTAVMultiplexerTotals p;
    KTAVResult result = GetWrittenTotals(p);
    p.videoFrames += static_cast<int32_t>(video.size());
    p.videoDuration += KTAVDuration(dv * static_cast<int64_t>(video.size()));
    p.audioFrames += static_cast<int32_t>(audio.size());
    p.audioDuration += KTAVDuration(da * static_cast<int64_t>(audio.size()));
    KTAVMultiplexerTotals a = p;
    auto lead = [&a] { return (a.videoDuration - a.audioDuration).GetMicroseconds(); };
    // Balancing needs an audio frame duration; after video alone, GOPs only
    // get silence inserted until the audio covers a whole GOP, so no video
    // is taken back for audio that never was.
    const bool catchUp = mVideoAlone && mAudioSeen;
    // The stop's GOP is the last: it ends within one audio frame, and keeps
    // its pictures.
    const int64_t videoLimit = tail ? da : 2 * dv;
    const int64_t audioLimit = tail ? da : 2 * da;
    if (da >= 1 && mAudioSeen) {
        if (!catchUp && !tail && lead() > 2 * dv) {
            while (lead() > dv && !video.empty()) {
                video.pop_back();
                --a.videoFrames;
                a.videoDuration -= KTAVDuration(dv);
            }
        }
        if (-lead() > audioLimit) {
            while (-lead() > da && !audio.empty()) {
                audio.pop_back();
                --a.audioFrames;
                a.audioDuration -= KTAVDuration(da);
            }
        }
        if (lead() > videoLimit) {
            KTAVMediaBufferPtr silent;
            result = CreateSilentAudioBuffer(KTAVDuration(da), &silent);
            if (result.Succeeded()) {
                while (lead() > da) {
                    audio.push_back(silent);
                    ++a.audioFrames;
                    a.audioDuration += KTAVDuration(da);
                }
            }
        }
        // The tail closes on a copy of an ordinary picture, which cannot stand
        // in for another.
        if (-lead() > 2 * da && !tail) {
            while (-lead() > dv) {
                video.push_back(keyFrame);
                ++a.videoFrames;
                a.videoDuration += KTAVDuration(dv);
            }
        }
    }
    if (catchUp && audioCoversGOP)
        mVideoAlone = false;
    const bool changed = p.videoFrames != a.videoFrames || p.audioFrames != a.audioFrames ||
                         p.videoDuration.GetMicroseconds() / 1000 != a.videoDuration.GetMicroseconds() / 1000 ||
                         p.audioDuration.GetMicroseconds() / 1000 != a.audioDuration.GetMicroseconds() / 1000;
    mProjectedTotals = a;

    for (const auto& buffer : video)
        MultiplexVideoBuffer(std::dynamic_pointer_cast<KTAVCompressedData>(buffer));
    for (const auto& buffer : audio)
        MultiplexAudioBuffer(std::dynamic_pointer_cast<KTAVCompressedData>(buffer));

    const bool notable = replaced >= 2 || changed;
    const KTAVTimestamp now = KTAVTimestamp::Now();
    if (!notable && (now - mLastReportTime).GetMicroseconds() <= kReportInterval)
        return result;
    const int level = notable ? 1 : 2;
    const int64_t gopEnd = keyFrame->GetTimestamp().GetMicroseconds();
    const int64_t sinceFirst = gopEnd - mFirstWrittenTimestamp.GetMicroseconds();
    Report(level, "    | %s Current GOP: original timestamp %s (%.3fs)", TimeText(sinceFirst).c_str(),
           TimeText(gopEnd).c_str(), Seconds(gopLength.GetMicroseconds()));
    if (replaced > 0)
        Report(level, "    | %s    -> %3d I-frames were replaced due to gaps in GOP", kIndent, replaced);
    if (notable) {
        Report(level, "    | %s A/V diff %s", kIndent, FormatTotals(p).c_str());
        const int64_t q = dv > 0 ? (a.videoDuration - p.videoDuration).GetMicroseconds() / dv : 0;
        if (q != 0)
            Report(level, "    | %s    -> %s %d video frames", kIndent, q > 0 ? "Duplicate" : "Skip",
                   static_cast<int>(std::llabs(q)));
        const int64_t r = da > 0 ? (a.audioDuration - p.audioDuration).GetMicroseconds() / da : 0;
        if (r != 0)
            Report(level, "    | %s    -> %s%s %d audio frames", kIndent, r > 0 ? "Insert" : "Skip",
                   r > 0 ? " silent" : "", static_cast<int>(std::llabs(r)));
    }
    Report(level, "    | %s Writing %2d video frames (%.3fs) / %2d audio frames (%.3fs)", kIndent,
           static_cast<int>(video.size()), Seconds(dv * static_cast<int64_t>(video.size())),
           static_cast<int>(audio.size()), Seconds(da * static_cast<int64_t>(audio.size())));
    KTAVMultiplexerTotals w;
    GetWrittenTotals(w);
    Report(level, "    | %s Written (total) %s", kIndent, FormatTotals(w).c_str());
    Report(level, "    | %s Recording duration %s, written %s ->  %.3fs missing", kIndent, TimeText(sinceFirst).c_str(),
           TimeText(w.videoDuration.GetMicroseconds()).c_str(),
           Seconds(sinceFirst - w.videoDuration.GetMicroseconds()));
    Report(2, "%s", "");
    mLastReportTime = now;
    return result;
}

void KTAVMultiplexer::WaitForFlush() const
{
    while (mDeliveriesInside.load() > 0)
        usleep(100);
}

void KTAVMultiplexer::WriteQueuedBuffers()
{
    if (!IsInitialized() || !mEnabled.load())
        return;
    if (mMultiplexMode == 0) {
        // The thread has stopped: what it had not taken yet is written now.
        for (int index : {kVideoPin, kAudioPin}) {
            KTAVMediaBufferPtr buffer;
            while (PullFromInputPin(index, &buffer, true).Succeeded() && buffer) {
                auto data = std::dynamic_pointer_cast<KTAVCompressedData>(buffer);
                if (data)
                    index == kVideoPin ? MultiplexVideoBuffer(data) : MultiplexAudioBuffer(data);
                buffer.reset();
            }
        }
        return;
    }
    if (mMultiplexMode != 1)
        return;
    if (!mPendingKeyFrame.empty()) {
        const KTAVMediaBufferPtr pending = mPendingKeyFrame.front();
        FlushGOP(pending, mGOPLength);
        mPendingKeyFrame.clear();
    }
    // The pictures from the last key frame on, closed by a stand-in one frame
    // after the newest of them.
    std::vector<KTAVMediaBufferPtr> video;
    KTAVMediaBufferPtr buffer;
    while (PullFromInputPin(kVideoPin, &buffer, true).Succeeded() && buffer) {
        video.push_back(buffer);
        buffer.reset();
    }
    if (video.empty())
        return;
    const KTAVMediaBufferPtr first = video.front();
    const KTAVMediaBufferPtr newest = video.back();
    auto closing = KTAVDataBufferShadow::Make(newest);
    closing->SetTimestamp(newest->GetTimestamp() + newest->GetDuration());
    FlushGOPBuffers(closing, closing->GetTimestamp() - first->GetTimestamp(), &video);
}
