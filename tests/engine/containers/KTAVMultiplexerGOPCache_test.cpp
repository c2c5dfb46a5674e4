// The multiplexer unit and its GOP cache, driven by scripted streams into a
// container that only records what it is given: the first GOPs, the extra
// key frame, gap repair, balancing, the report, followers, a missing audio
// track and the stop.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/containers/KTAVDataBufferShadow.h"
#include "engine/containers/KTAVMultiplexer.h"
#include "engine/containers/KTAVMultiplexerStrategyMP4.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVUnitHarness.h"
#include "tests/support/TestWaitUntil.h"
#include "tests/support/containers/CTestMP4Writer.h"

#include "RecordingLogTest.h"

namespace {

constexpr int64_t kDv = 33333;  // 30 fps
constexpr int64_t kDa = 21333;  // 48 kHz AAC

// Records every buffer it is handed; its totals are what it was handed.
class ScriptedContainer : public KTAVMultiplexer {
public:
    explicit ScriptedContainer(const KTAVFilterCreationDescriptor& d = KTAVFilterCreationDescriptor())
        : KTAVMultiplexer("ScriptedContainer", nullptr, d, 2, 1) {}
    ~ScriptedContainer() override { Deinit(); }

    struct Written {
        int64_t time;
        bool shadow;
        bool silent;
    };
    int GetTrackSelection() const override { return mSelection; }
    void SetTrackSelection(int selection) override { mSelection = selection; }
    KTAVResult MultiplexVideoBuffer(std::shared_ptr<KTAVCompressedData> buffer) override {
        std::lock_guard<std::mutex> lock(mMutex);
        video.push_back({buffer->GetTimestamp().GetMicroseconds(),
                         std::dynamic_pointer_cast<KTAVDataBufferShadow>(buffer) != nullptr, false});
        return KTAVResult(KTAVResult::Ok);
    }
    KTAVResult MultiplexAudioBuffer(std::shared_ptr<KTAVCompressedData> buffer) override {
        std::lock_guard<std::mutex> lock(mMutex);
        audio.push_back({buffer->GetTimestamp().GetMicroseconds(), false, buffer->GetName() == "silence"});
        return KTAVResult(KTAVResult::Ok);
    }
    void ConfigureMultiplexMode() override {
        SetMultiplexMode(GetEnableGOPCache() ? 1 : 0, std::make_shared<KTAVMultiplexerStrategyMP4>());
    }
    bool IsMultiplexModeSupported(int mode) override { return mode == 0 || mode == 1; }
    KTAVResult GetWrittenTotals(KTAVMultiplexerTotals& totals) override {
        std::lock_guard<std::mutex> lock(mMutex);
        totals.videoFrames = static_cast<int32_t>(video.size());
        totals.audioFrames = static_cast<int32_t>(audio.size());
        totals.videoDuration = KTAVDuration(kDv * static_cast<int64_t>(video.size()));
        totals.audioDuration = KTAVDuration(kDa * static_cast<int64_t>(audio.size()));
        return KTAVResult(KTAVResult::Ok);
    }
    KTAVResult CreateSilentAudioBuffer(KTAVDuration duration, KTAVMediaBufferPtr* output) override {
        auto buffer = KTAVCompressedData::GetDataBuffer("silence", 4, "\0\0\0");
        buffer->SetDuration(duration);
        *output = buffer;
        return KTAVResult(KTAVResult::Ok);
    }
    size_t VideoCount() {
        std::lock_guard<std::mutex> lock(mMutex);
        return video.size();
    }
    size_t AudioCount() {
        std::lock_guard<std::mutex> lock(mMutex);
        return audio.size();
    }
    void Stop() { KTAVMultiplexer::WriteQueuedBuffers(); }

    std::mutex mMutex;
    std::vector<Written> video;
    std::vector<Written> audio;
    int mSelection = 1;
};

KTAVMediaBufferPtr Frame(int64_t time, int64_t duration, bool key) {
    auto buffer = CTestMP4Writer::MakeBuffer({0, 0, 0, 1, 9}, time, KTAVCompressedData::CodecTypeNone);
    buffer->SetDuration(KTAVDuration(duration));
    buffer->SetKeyFrame(key);
    return buffer;
}

// A GOP-cache multiplexer, running and enabled, with the recording log open.
class GOPCache : public RecordingLogTest {
protected:
    GOPCache() : RecordingLogTest("gopcache") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RecordingLogTest::SetUp());
        mux->SetEnableGOPCache(true);
        ASSERT_TRUE(mux.Init().Succeeded());
        ASSERT_EQ(mux->GetMultiplexMode(), 1);
        mux.Run();
        mux->SetEnableMultiplexer(true);
    }
    // Audio for [from, to) and video pictures of the given times.
    void Audio(int64_t from, int64_t to) {
        for (; mAudioTime < to; mAudioTime += kDa)
            if (mAudioTime >= from) mux.Write(1, Frame(mAudioTime, kDa, false));
    }
    KTAVResult Picture(int64_t index, int keyEvery, int64_t dv = kDv) {
        return mux.Write(0, Frame(index * dv, dv, index % keyEvery == 0));
    }
    // A steady stream up to (not including) picture `end`, audio in step.
    void Stream(int64_t begin, int64_t end, int keyEvery) {
        for (int64_t i = begin; i < end; ++i) {
            Audio(0, (i + 1) * kDv);
            Picture(i, keyEvery);
        }
    }

    KTAVUnitHarness<ScriptedContainer> mux;
    int64_t mAudioTime = 0;
};

TEST_F(GOPCache, FirstGOPsIgnoredThenWrittenWithExtraKeyFrameAndSilence) {
    // Key frames at 0, 30, 60, 90; the one at 90 writes the GOP 30..60.
    Stream(0, 90, 30);
    EXPECT_TRUE(mux->video.empty());
    Audio(0, 91 * kDv);
    EXPECT_EQ(Picture(90, 30).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(mux->video.size(), 31u);
    // The extra key frame, then the GOP's 30 pictures.
    EXPECT_EQ(mux->video[0].time, 30 * kDv);
    EXPECT_EQ(mux->video[1].time, 30 * kDv);
    EXPECT_EQ(mux->video.back().time, 59 * kDv);
    // n = int(0.033333 * 1.5 / 0.021333) = 2 silent frames first.
    ASSERT_GE(mux->audio.size(), 3u);
    EXPECT_TRUE(mux->audio[0].silent);
    EXPECT_TRUE(mux->audio[1].silent);
    EXPECT_FALSE(mux->audio[2].silent);
    const std::string log = Log();
    EXPECT_NE(log.find("    | Ignore first GOP 30 video, "), std::string::npos) << log;
    EXPECT_NE(log.find("wrn     | Ignore first GOP"), std::string::npos) << log;
    EXPECT_NE(log.find("    | Send extra I-Frame as format notification"), std::string::npos);
    EXPECT_NE(log.find("Current GOP: original timestamp"), std::string::npos);
}

TEST_F(GOPCache, SecondKeyFrameFailsTheSanityCheckAndTakesNothing) {
    Stream(0, 30, 30);
    Audio(0, 31 * kDv);
    Picture(30, 30);
    EXPECT_TRUE(mux->video.empty());
    EXPECT_EQ(mux->GetInputPin(0)->GetQueue()->GetBufferCount(), 31);
    EXPECT_EQ(mux->GetGOPLength().GetMicroseconds(), 30 * kDv);
}

TEST_F(GOPCache, PicturesAfterAGapBecomeCopiesOfTheClosingKeyFrame) {
    // GOPs of 60; the third GOP (120..180) misses pictures 161 and 162.
    for (int64_t i = 0; i < 240; ++i) {
        Audio(0, (i + 1) * kDv);
        if (i == 161 || i == 162) continue;
        Picture(i, 60);
    }
    Audio(0, 241 * kDv);
    mux->video.clear();
    mux->audio.clear();
    Picture(240, 60);
    // Pictures 120..160 kept (41), 163..179 dropped, 19 copies of picture 180.
    ASSERT_EQ(mux->video.size(), 60u);
    int copies = 0;
    for (const auto& v : mux->video) copies += v.shadow ? 1 : 0;
    EXPECT_EQ(copies, 19);
    EXPECT_EQ(mux->video[41].time, 180 * kDv - 18 * kDv);
    EXPECT_EQ(mux->video.back().time, 180 * kDv);
    const std::string log = Log();
    EXPECT_NE(log.find("wrn     |                 ->  19 I-frames were replaced due to gaps in GOP"), std::string::npos)
        << log;
}

// A key frame whose picture before it is missing, or comes a little early,
// still opens its own GOP: the GOP before it must not take it, to drop it
// after the gap or to write it last where the balancing removes it (here
// that GOP lacks two thirds of its audio). A stream whose GOP starts
// without its key frame cannot be decoded.
TEST_F(GOPCache, TheKeyFrameAfterAMissingOrEarlyPictureOpensItsGOP) {
    struct Case {
        const char* what;
        bool missing;       // picture 89 left out
        int64_t early;      // else picture 89 this much early
        int64_t noAudioFrom;  // no audio from this picture to picture 90
    };
    for (const Case& c : {Case{"missing", true, 0, 90}, Case{"3 ms early", false, 3000, 70}}) {
        SCOPED_TRACE(c.what);
        KTAVUnitHarness<ScriptedContainer> unit;
        unit->SetEnableGOPCache(true);
        ASSERT_TRUE(unit.Init().Succeeded());
        unit.Run();
        unit->SetEnableMultiplexer(true);
        int64_t audio = 0;
        // GOPs of 30; the key frame at 150 writes the GOP 90..120.
        for (int64_t i = 0; i <= 150; ++i) {
            for (; audio < (i + 1) * kDv; audio += kDa)
                if (audio < c.noAudioFrom * kDv || audio >= 90 * kDv) unit.Write(1, Frame(audio, kDa, false));
            if (i == 89 && c.missing) continue;
            const int64_t time = i == 89 ? i * kDv - c.early : i * kDv;
            unit.Write(0, Frame(time, kDv, i % 30 == 0));
        }
        const auto& video = unit->video;
        const auto key = std::find_if(video.begin(), video.end(),
                                      [](const ScriptedContainer::Written& w) { return w.time == 90 * kDv; });
        ASSERT_NE(key, video.end());
        EXPECT_FALSE(key->shadow);
        ASSERT_NE(key + 1, video.end());
        EXPECT_EQ((key + 1)->time, 91 * kDv);
    }
}

TEST_F(GOPCache, VideoAheadOfAudioSkipsPictures) {
    Stream(0, 150, 30);
    // The GOP 150..180 lacks the audio of its last four pictures; the key
    // frame at 210 writes it.
    for (int64_t i = 150; i < 180; ++i) {
        Audio(0, (i + 1) * kDv - 4 * kDv);
        Picture(i, 30);
    }
    mAudioTime = 180 * kDv;
    Stream(180, 210, 30);
    Audio(0, 211 * kDv);
    const size_t before = mux->VideoCount();
    Picture(210, 30);
    EXPECT_EQ(mux->VideoCount() - before, 28u);
    const KTAVMultiplexerTotals totals = mux->GetProjectedTotals();
    EXPECT_LE(std::llabs((totals.videoDuration - totals.audioDuration).GetMicroseconds()), kDv);
    const std::string log = Log();
    EXPECT_NE(log.find("wrn     |                 -> Skip 2 video frames"), std::string::npos) << log;
}

TEST_F(GOPCache, AudioAheadWithNothingToRemoveDuplicatesTheKeyFrame) {
    Stream(0, 90, 30);
    Audio(0, 91 * kDv);
    Picture(90, 30);
    // The GOP 60..90 arrives with only its first 20 pictures.
    for (int64_t i = 91; i < 120; ++i) {
        Audio(0, (i + 1) * kDv);
        Picture(i, 30);
    }
    Audio(0, 121 * kDv);
    Picture(120, 30);
    const KTAVMultiplexerTotals totals = mux->GetProjectedTotals();
    EXPECT_LE(std::llabs((totals.videoDuration - totals.audioDuration).GetMicroseconds()), kDv);
}

TEST_F(GOPCache, QuietGOPWithinAMinuteWritesNoReport) {
    Stream(0, 120, 30);
    Audio(0, 121 * kDv);
    Picture(120, 30);
    auto logger = KTAVManager::GetInstance()->GetFileLogger();
    const std::string path = logger->GetPath();
    const auto sizeBefore = std::ifstream(path, std::ios::ate).tellg();
    Stream(121, 151, 30);
    EXPECT_EQ(std::ifstream(path, std::ios::ate).tellg(), sizeBefore);
}

TEST_F(GOPCache, NoAudioTwoGOPsAfterTheFirstKeyFrameWritesVideoAlone) {
    for (int64_t i = 0; i <= 90; ++i) Picture(i, 30);
    ASSERT_EQ(mux->video.size(), 31u);
    EXPECT_TRUE(mux->audio.empty());
    EXPECT_TRUE(mux->IsWritingVideoAlone());
    // Audio from 120 on: the lead so far is filled with silence, no picture
    // is taken back.
    for (int64_t i = 91; i < 150; ++i) {
        if (i >= 120) Audio(120 * kDv, (i + 1) * kDv);
        else mAudioTime = (i + 1) * kDv;
        Picture(i, 30);
    }
    Audio(120 * kDv, 151 * kDv);
    Picture(150, 30);
    EXPECT_EQ(mux->video.size(), 91u);
    const KTAVMultiplexerTotals totals = mux->GetProjectedTotals();
    EXPECT_LE(std::llabs((totals.videoDuration - totals.audioDuration).GetMicroseconds()), kDa);
    const std::string log = Log();
    EXPECT_NE(log.find("ERR     | No audio after two GOPs: writing video alone"), std::string::npos) << log;
    EXPECT_NE(log.find("-> Insert silent "), std::string::npos) << log;
}

TEST_F(GOPCache, StopWritesThePendingGOPAndThePicturesAfterIt) {
    Stream(0, 100, 30);
    Audio(0, 100 * kDv);
    mux->Stop();
    // Written: extra key frame + GOP 30..59 + 60..89 + 90..99.
    ASSERT_EQ(mux->video.size(), 71u);
    EXPECT_EQ(mux->video.back().time, 99 * kDv);
    const KTAVMultiplexerTotals totals = mux->GetProjectedTotals();
    EXPECT_LE(std::llabs((totals.videoDuration - totals.audioDuration).GetMicroseconds()), 2 * kDv);
}

TEST_F(GOPCache, DroppedCountsStayZeroWhenFullQueuesDrop) {
    EXPECT_EQ(mux->GetIntProperty(kKTAVPropRecordingDroppedVideo), 0);
    // Pictures without a key frame stay queued: 120 fit, the rest are thrown
    // out by the queues, which the unit does not count.
    for (int64_t i = 1; i <= 125; ++i) Picture(i, 1000);
    for (int64_t i = 0; i < 243; ++i) mux.Write(1, Frame(i * kDa, kDa, false));
    EXPECT_EQ(mux->GetIntProperty(kKTAVPropRecordingDroppedVideo), 0);
    EXPECT_EQ(mux->GetIntProperty(kKTAVPropRecordingDroppedAudio), 0);
}

TEST(Multiplexer, StateAndPinsAsTheUnitAsks) {
    KTAVUnitHarness<ScriptedContainer> mux;
    ASSERT_TRUE(mux.Init().Succeeded());
    EXPECT_EQ(mux->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mux->SetUnitState(KTAVUnitStateUninitialized).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mux->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mux->GetInputPin(0)->GetQueue()->GetMaxBufferCount(), 120);
    EXPECT_EQ(mux->GetInputPin(1)->GetQueue()->GetMaxBufferCount(), 240);
    EXPECT_TRUE(mux->IsTracksyncFollower());
    KTAVMediaBufferPtr out;
    EXPECT_EQ(mux->PullFromInputPin(2, &out, false).GetCode(), KTAVResult::ErrNoData);
    // Selection 3 drops only audio.
    mux->SetTrackSelection(3);
    mux.Write(0, Frame(0, kDv, true));
    mux.Write(1, Frame(0, kDa, false));
    mux->DropBuffersBefore(KTAVTimestamp(1000000));
    EXPECT_EQ(mux->GetInputPin(0)->GetQueue()->GetBufferCount(), 1);
    EXPECT_EQ(mux->GetInputPin(1)->GetQueue()->GetBufferCount(), 0);
}

TEST(Multiplexer, FollowersWaitForTheirMasterUnlessNobodyTakesThem) {
    KTAVUnitHarness<ScriptedContainer> master;
    KTAVUnitHarness<ScriptedContainer> taken;
    KTAVUnitHarness<ScriptedContainer> lone;
    master->SetEnableGOPCache(true);
    ASSERT_TRUE(master.Init().Succeeded());
    ASSERT_TRUE(taken.Init().Succeeded());
    ASSERT_TRUE(lone.Init().Succeeded());
    master->AddTracksyncPartner(taken.Ptr());
    taken->SetEnableMultiplexer(true);
    lone->SetEnableMultiplexer(true);
    EXPECT_FALSE(taken->IsMultiplexerEnabled());
    EXPECT_TRUE(lone->IsMultiplexerEnabled());
    for (auto* unit : {&taken, &lone}) {
        unit->Write(0, Frame(0, kDv, true));
        unit->Write(1, Frame(0, kDa, false));
    }
    ASSERT_TRUE(TestWaitUntil([&] { return lone->VideoCount() == 1 && lone->AudioCount() == 1; }));
    EXPECT_EQ(taken->VideoCount(), 0u);
    // The master's start enables it even without a recorder to tell.
    taken->StartAtTimestamp(KTAVTimestamp(0));
    EXPECT_TRUE(taken->IsMultiplexerEnabled());
    ASSERT_TRUE(TestWaitUntil([&] { return taken->VideoCount() == 1; }));
}

} // namespace
