// The recorder sink under threads: encoders delivering video and audio while
// file-name changes rebuild the multiplexer, and a recorder let go while its
// rebuild still runs.

#include <gtest/gtest.h>

#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "engine/containers/KTAVMultiplexerMP4Filter.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/recording/KTAVSinkRecorder.h"
#include "portable-core/files/NoxFile.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/containers/CTestMP4Writer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Makes unit type 12 create the real MP4 multiplexer. The tests hold the returned object in a
// local declared before the recorder, so the type stays registered for as long as a rebuild may
// ask for it.
KTAVScopedUnitType RegisterMP4Multiplexer()
{
    return KTAVScopedUnitType::Filter(12, [](const KTAVFilterCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVMultiplexerMP4Filter>(descriptor));
    });
}

// Path and name are set before Init, so the first file is opened with them. A name set after Init
// starts a rebuild instead, which is what both tests make use of.
std::shared_ptr<KTAVSinkRecorder> MakeRecorder(const std::string& folder, const std::string& name)
{
    KTAVSinkCreationDescriptor descriptor;
    descriptor.sinkType = KTAVSinkRecorder::kSinkType;
    auto recorder = std::make_shared<KTAVSinkRecorder>(descriptor);
    recorder->SetRecordingPath(folder);
    recorder->SetRecordingFilename(name);
    return recorder;
}

// Polls without a time limit, so returning at all means that the rebuild has created its file.
void WaitForFile(const std::string& path)
{
    while (!NoxFile_PathExists(path))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(RecorderThreads, EncodersDeliverWhileNewFileNamesRebuildTheMultiplexer)
{
    InstallBitstreamSyncFrameTests();
    CTestMP4Writer::MakeBuffer({0}, 0, -1); // the RAM pool
    KTAVScopedUnitType mp4 = RegisterMP4Multiplexer();
    CTestTemporaryFolder folder("recorder-threads");
    const auto video = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath("h264_360p30_ip.264"), false);
    const auto audio = CTestMP4Writer::AudioFrames(CTestMediaTools::FixturePath("aac_48k_stereo.aac"));
    auto recorder = MakeRecorder(folder.Path("rec"), "part0");
    ASSERT_EQ(recorder->Init().GetCode(), KTAVResult::Ok);
    // Running and enabled before the threads start, because the recorder refuses buffers until
    // both hold and the wait below counts accepted pictures.
    recorder->SetUnitState(KTAVUnitStateRunning);
    recorder->SetEnableRecording(true);

    std::atomic<bool> stop{false};
    // Refusals are expected while a rebuild switches files; anything else is not.
    std::atomic<int> unexpected{0};
    std::atomic<int> videoTaken{0};
    // Two seconds of pictures into the current file (a few GOPs).
    auto waitForPictures = [&] {
        // Counts what the recorder accepted and not what was delivered, so refusals during a
        // rebuild prolong the wait. At 30 pictures a second, 60 of them make the two seconds.
        const int until = videoTaken.load() + 60;
        while (videoTaken.load() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    auto deliver = [&](int pin) {
        for (int64_t i = 0; !stop.load(); ++i) {
            const bool isVideo = pin == 0;
            // Multiplying before dividing keeps the rounding from adding up: picture 30 lies
            // exactly one second after the first, and audio frame 3 exactly 64000 microseconds,
            // three frames of 1024 samples at 48 kHz.
            const int64_t t = 1000000 + (isVideo ? i * 1000000 / 30 : i * 64000 / 3);
            const auto& units = isVideo ? video.units : audio.units;
            // The fixture's units repeat from the start when they run out, while the time stamps
            // keep rising.
            auto buffer = CTestMP4Writer::MakeBuffer(units[static_cast<size_t>(i) % units.size()], t,
                                                     isVideo ? KTAVCompressedData::CodecTypeH264 : -1);
            buffer->SetDuration(KTAVDuration(isVideo ? 33333 : 21333));
            // Straight to the recorder as its passthrough pin would hand it on,
            // but with the recorder's answer: the pin itself answers Ok to all.
            const int32_t code = recorder->InputMediaBufferReceived(nullptr, pin, buffer).GetCode();
            // An accepted audio buffer meets neither condition and is counted nowhere, since the
            // waits go by pictures alone.
            if (code == KTAVResult::Ok && isVideo)
                ++videoTaken;
            else if (code != KTAVResult::Ok && code != KTAVResult::ErrInvalidState)
                ++unexpected;
            std::this_thread::sleep_for(std::chrono::microseconds(isVideo ? 800 : 500));
        }
    };
    std::thread videoThread(deliver, 0);
    std::thread audioThread(deliver, 1);
    for (int part = 1; part <= 4; ++part) {
        // The wait comes before the name change, so the file about to be closed has pictures in
        // it. The wait after the loop does the same for part4.
        waitForPictures();
        recorder->SetStringProperty(kKTAVPropRecordingFileName, "part" + std::to_string(part));
        WaitForFile(folder.Path("rec/part" + std::to_string(part) + ".mp4"));
    }
    waitForPictures();
    stop.store(true);
    videoThread.join();
    audioThread.join();
    // Runs after both joins, so no delivery is under way while the last file is finished. The
    // files can be probed from here on.
    recorder->Deinit();
    EXPECT_EQ(unexpected.load(), 0);
    for (int part = 0; part <= 4; ++part) {
        const std::string path = folder.Path("rec/part" + std::to_string(part) + ".mp4");
        int status = 0;
        EXPECT_EQ(CTestMediaTools::Run("ffprobe -v error '" + path + "' 2>&1", status, true), "") << path;
    }
}

TEST(RecorderThreads, ARecorderLetGoDuringItsRebuildEndsOnTheRebuildThread)
{
    CTestMP4Writer::MakeBuffer({0}, 0, -1);
    KTAVScopedUnitType mp4 = RegisterMP4Multiplexer();
    CTestTemporaryFolder folder("recorder-let-go");
    for (int round = 0; round < 20; ++round) {
        auto recorder = MakeRecorder(folder.Path("rec"), "first" + std::to_string(round));
        ASSERT_EQ(recorder->Init().GetCode(), KTAVResult::Ok);
        recorder->SetRecordingFilename("second" + std::to_string(round));
        // Odd rounds deinitialise the recorder while the rebuild may still run; even rounds leave
        // that to whoever drops the last reference.
        if (round % 2 == 1)
            recorder->Deinit();
        // A weak reference watches the recorder without keeping it alive. It expires once the
        // rebuild has let go as well, so a reference kept too long would show as a loop that does
        // not end.
        std::weak_ptr<KTAVSinkRecorder> watch = recorder;
        recorder.reset();
        // The last reference may be the rebuild thread's; it deinitialises and frees the recorder.
        while (!watch.expired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace
