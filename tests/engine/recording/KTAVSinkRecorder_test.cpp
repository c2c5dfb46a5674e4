// The recorder sink: its file names and properties, the buffers it refuses,
// recordings through the real MP4 and MPEG-TS multiplexers read by ffprobe,
// and the rebuilds a change of file settings starts.

#include <gtest/gtest.h>

#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/containers/KTAVMultiplexerMP4Filter.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/testing/MP4SampleLogTesting.h"
#include "engine/containers/KTAVMultiplexerMpegTs.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVRecordingControlInterface.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/recording/KTAVSinkRecorder.h"
#include "portable-core/files/NoxFile.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVUnitHarness.h"
#include "tests/support/containers/CTestMP4Writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace {

// Makes the given unit type create a Filter. The lambda casts to the base pointer so that its
// return type is the same for whichever multiplexer is registered. The caller keeps the returned
// object for as long as recorders may create units of that type.
template <class Filter>
KTAVScopedUnitType RegisterFilter(int32_t type)
{
    return KTAVScopedUnitType::Filter(type, [](const KTAVFilterCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<Filter>(descriptor));
    });
}

KTAVSinkCreationDescriptor RecorderDescriptor()
{
    KTAVSinkCreationDescriptor descriptor;
    descriptor.sinkType = KTAVSinkRecorder::kSinkType;
    return descriptor;
}

// The real multiplexers under their types, a folder, the fixture streams.
class Recorder : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallBitstreamSyncFrameTests();
        CTestMP4Writer::MakeBuffer({0}, 0, -1); // the RAM pool
    }

    // Selection 1 records both tracks, 2 the video and 3 the sound. The tests call this before
    // Start, because a changed folder or name would start a rebuild once the recorder is
    // initialised.
    void Configure(KTAVSinkRecorder& recorder, const std::string& type, int selection, const std::string& name)
    {
        recorder.SetRecordingPath(mFolder.Path("rec"));
        recorder.SetRecordingFilename(name);
        recorder.SetRecordingType(type);
        recorder.SetRecordingTrackSelection(selection);
        // As the pipeline does for single-track recordings.
        recorder.SetEnableGOPCache(selection == 1);
    }

    // Init leaves the unit paused, and buffers are refused until it runs and recording is enabled,
    // so both follow here. A failed ASSERT leaves this helper and not the test that called it.
    static void Start(KTAVUnitHarness<KTAVSinkRecorder>& recorder)
    {
        ASSERT_EQ(recorder.Init().GetCode(), KTAVResult::Ok);
        ASSERT_EQ(recorder->GetUnitState(), KTAVUnitStatePaused);
        recorder.Run();
        recorder->SetBoolProperty(kKTAVPropRecordingEnableRecording, true);
    }

    // Pictures of one stream from base on at 30 frames a second with the
    // audio between them, written through the recorder's pins.
    void Feed(KTAVUnitHarness<KTAVSinkRecorder>& recorder, const CTestMP4Writer::Stream& video, int32_t codecType,
              int pictures, int64_t base, bool withVideo, bool withAudio)
    {
        // Counts audio frames over the whole call and not per picture, as frames and pictures do
        // not line up.
        int64_t audioIndex = 0;
        for (int i = 0; i < pictures; ++i) {
            // Worked out from i each time, so rounding does not pile up: the first three pictures
            // last 33333, 33333 and 33334 microseconds, together exactly a tenth of a second.
            const int64_t t = base + i * 1000000 / 30;
            const int64_t next = base + (i + 1) * 1000000 / 30;
            // Sends the sound that begins before the next picture, ahead of the current one. With
            // base 1000000, picture 0 is preceded by the frames at 1000000 and 1021333; the frame
            // at 1042666 is past 1033333 and waits for picture 1. The index also advances when
            // sound is left out, or the loop would not end.
            for (int64_t ta = base + audioIndex * 64000 / 3; ta < next; ta = base + ++audioIndex * 64000 / 3) {
                if (!withAudio)
                    continue;
                auto frame = CTestMP4Writer::MakeBuffer(mAudio.units[static_cast<size_t>(audioIndex) % mAudio.units.size()],
                                                        ta, -1);
                frame->SetDuration(KTAVDuration(21333));
                ASSERT_EQ(recorder.Write(1, frame).GetCode(), KTAVResult::Ok);
            }
            if (!withVideo)
                continue;
            auto picture =
                CTestMP4Writer::MakeBuffer(video.units[static_cast<size_t>(i) % video.units.size()], t, codecType);
            // Duration is the distance to the next picture, so the pictures join without gaps or
            // overlaps.
            picture->SetDuration(KTAVDuration(next - t));
            ASSERT_EQ(recorder.Write(0, picture).GetCode(), KTAVResult::Ok);
        }
    }

    // The codec names of the file's streams, video first.
    static std::vector<std::string> Streams(const std::string& path)
    {
        // Two lists, so the result does not depend on the order of the tracks in the file. A
        // stream of a type other than video would land in the audio list and fail the comparison.
        std::vector<std::string> video;
        std::vector<std::string> audio;
        const auto probe = CTestMediaTools::Probe("-show_streams", path);
        for (const auto& stream : probe["streams"])
            (stream["codec_type"] == "video" ? video : audio).push_back(stream["codec_name"].get<std::string>());
        video.insert(video.end(), audio.begin(), audio.end());
        return video;
    }

    static std::string Warnings(const std::string& path)
    {
        // Error output is merged into the result, so an empty string means that ffprobe had
        // nothing to complain about. The quotes keep a name such as clip #2.mp4 together in the
        // shell.
        int status = 0;
        return CTestMediaTools::Run("ffprobe -v warning '" + path + "' 2>&1", status, true);
    }

    // Waits until a rebuild has replaced the multiplexer and enabled the new one.
    static KTAVUnitPtr WaitForNewMultiplexer(KTAVSinkRecorder& recorder, const KTAVUnitPtr& old)
    {
        // A child counts once it is not the old one, is initialised and has its multiplexer
        // enabled; a unit seen earlier in the rebuild might not take buffers yet. With old null,
        // as after a failed rebuild, the first ready child is returned. There is no time limit.
        for (;;) {
            for (const auto& child : recorder.GetChildUnits())
                if (child != old && child->IsInitialized() &&
                    child->GetBoolProperty(kKTAVPropRecordingEnableMultiplexer))
                    return child;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The MPEG-TS multiplexer's threaded pins have handed on every buffer.
    static void WaitUntilDelivered(KTAVSinkRecorder& recorder)
    {
        // Goes through the input pins of each child and waits for every queue to run empty. Pins
        // in pull mode are passed over, and so is an index without a pin.
        for (const auto& child : recorder.GetChildUnits())
            for (int pin = 0; pin < child->GetNumInputPins(); ++pin)
                if (auto input = child->GetInputPin(pin); input && input->GetQueueMode() != KTAVPinQueueModePull)
                    while (input->GetQueue()->GetBufferCount() > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // Null stands for no child as well as for several, so callers assert the result before they
    // use it.
    static KTAVUnitPtr OnlyChild(KTAVSinkRecorder& recorder)
    {
        const auto children = recorder.GetChildUnits();
        return children.size() == 1 ? children.front() : nullptr;
    }

    // Fixture members outlive the recorders, which are locals of the test bodies. The types
    // therefore stay registered and the folder stays in place until the last recorder is gone.
    KTAVScopedUnitType mMP4 = RegisterFilter<KTAVMultiplexerMP4Filter>(12);
    KTAVScopedUnitType mMpegTs = RegisterFilter<KTAVMultiplexerMpegTs>(11);
    CTestTemporaryFolder mFolder{"recorder"};
    // The flag is false for this H.264 stream; the codec change test passes true for its HEVC one.
    CTestMP4Writer::Stream mH264 =
        CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath("h264_360p30_ip.264"), false);
    CTestMP4Writer::Stream mAudio = CTestMP4Writer::AudioFrames(CTestMediaTools::FixturePath("aac_48k_stereo.aac"));
};

// The first three fields are the settings, and fullPath is the path expected from them.
struct NameCase {
    const char* path;
    const char* type;
    int selection;
    const char* fullPath;
};

TEST(RecorderNames, FullPathFromFolderNameTypeAndTracks)
{
    // The extension follows the track selection for MP4 alone: .mp4 for 1, .m4v for 2 and .m4a for
    // 3, while MPEGTS gives .ts for each selection tried. A folder that ends in a slash does not
    // get a second one.
    const NameCase cases[] = {
        {"/data/rec", "MP4", 1, "/data/rec/clip01.mp4"},    {"/data/rec", "MP4", 3, "/data/rec/clip01.m4a"},
        {"/data/rec", "MP4", 2, "/data/rec/clip01.m4v"},    {"/data/rec", "MPEGTS", 1, "/data/rec/clip01.ts"},
        {"/data/rec", "MPEGTS", 3, "/data/rec/clip01.ts"},  {"/data/rec/", "MP4", 1, "/data/rec/clip01.mp4"},
        {"/data/rec/", "MP4", 3, "/data/rec/clip01.m4a"},   {"/data/rec/", "MP4", 2, "/data/rec/clip01.m4v"},
        {"/data/rec/", "MPEGTS", 2, "/data/rec/clip01.ts"},
    };
    for (const auto& c : cases) {
        // A new recorder for each row, so no setting carries over. It is not initialised, which
        // shows that the full path comes from the settings and needs no open file.
        KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
        recorder->SetStringProperty(kKTAVPropRecordingPath, c.path);
        recorder->SetStringProperty(kKTAVPropRecordingFileName, "clip01");
        recorder->SetStringProperty(kKTAVPropRecordingType, c.type);
        recorder->SetIntProperty(kKTAVPropTrackSelection, c.selection);
        EXPECT_EQ(recorder->GetStringProperty(kKTAVPropRecordingFullPath), c.fullPath)
            << c.path << " " << c.type << " " << c.selection;
    }
}

TEST(RecorderProperties, TypeSpellingsDefaultsAndClipNumber)
{
    // The type is set to before first, so that a spelling the recorder ignores can be told from
    // one it accepts.
    struct TypeCase {
        const char* before;
        const char* text;
        const char* after;
    };
    // Mixed case shows why both starting types are needed: Mp4 after MP4 reads MP4 either way, but
    // Mp4 after MPEGTS leaves MPEGTS, so that spelling is not recognised. Unknown and empty text
    // keep the earlier type too.
    const TypeCase types[] = {
        {"MP4", "mpeg-ts", "MPEGTS"}, {"MP4", "MPEG-TS", "MPEGTS"}, {"MP4", "ts", "MPEGTS"},
        {"MP4", "TS", "MPEGTS"},      {"MP4", "mpegts", "MPEGTS"},  {"MP4", "MPEG", "MPEGTS"},
        {"MP4", "mpeg", "MPEGTS"},    {"MPEGTS", "mp4", "MP4"},     {"MPEGTS", "MP4", "MP4"},
        {"MP4", "Mp4", "MP4"},        {"MPEGTS", "Mp4", "MPEGTS"},  {"MP4", "avi", "MP4"},
        {"MPEGTS", "avi", "MPEGTS"},  {"MP4", "", "MP4"},
    };
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    EXPECT_EQ(recorder->GetStringProperty(kKTAVPropRecordingType), "MP4");
    for (const auto& c : types) {
        recorder->SetStringProperty(kKTAVPropRecordingType, c.before);
        recorder->SetStringProperty(kKTAVPropRecordingType, c.text);
        EXPECT_EQ(recorder->GetStringProperty(kKTAVPropRecordingType), c.after) << c.before << " + " << c.text;
    }

    // The defaults of a recorder that nothing but the type has been set on. A clip start time of
    // -1 stands for not yet known.
    EXPECT_EQ(recorder->GetIntProperty(kKTAVPropTrackSelection), 1);
    EXPECT_EQ(recorder->GetIntProperty(kKTAVPropClipStartTime), -1);
    EXPECT_EQ(recorder->GetIntProperty(kKTAVPropClipNumber), 0);
    EXPECT_TRUE(recorder->GetBoolProperty(kKTAVPropRecordingMain));
    EXPECT_TRUE(recorder->GetBoolProperty(kKTAVPropRecordingEnableGOPCache));
    EXPECT_FALSE(recorder->GetBoolProperty(kKTAVPropRecordingEnableRecording));
    EXPECT_EQ(recorder->GetStringProperty(kKTAVPropRecordingVideoCodec), "H264");
    EXPECT_EQ(recorder->GetStringProperty(kKTAVPropRecordingAudioCodec), "");
    // The property takes 64 bits but the clip number keeps the low 32: 4294967297 is 2 to the
    // power of 32 plus 1, so 1 remains.
    recorder->SetIntProperty(kKTAVPropClipNumber, 4294967297LL);
    EXPECT_EQ(recorder->GetIntProperty(kKTAVPropClipNumber), 1);
    recorder->SetLookupName("session-7");
    EXPECT_EQ(recorder->GetStringProperty(kKTAVPropRecordingSession), "session-7");
    EXPECT_EQ(recorder->GetDelegateName(), "KTAVSinkRecorder");
}

TEST_F(Recorder, RefusesBuffersOutsideARunningEnabledRecordingAndOfTheUnselectedTrack)
{
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    auto video = CTestMP4Writer::MakeBuffer(mH264.units[0], 0, KTAVCompressedData::CodecTypeH264);
    auto audio = CTestMP4Writer::MakeBuffer(mAudio.units[0], 0, -1);
    // Before Init the answer is ErrNotInitialized; the refusals after it are ErrInvalidState, so a
    // caller can tell the two apart.
    EXPECT_EQ(recorder->InputMediaBufferReceived(nullptr, 0, video).GetCode(), KTAVResult::ErrNotInitialized);

    // A folder that is not there yet is made with its parents.
    recorder->SetRecordingPath(mFolder.Path("a/b/c"));
    recorder->SetRecordingFilename("refusals");
    recorder->SetRecordingTrackSelection(3);
    recorder->SetEnableGOPCache(false);
    ASSERT_EQ(recorder.Init().GetCode(), KTAVResult::Ok);
    // The file is there as soon as Init returns, before a buffer has arrived. Selection 3 gives it
    // the .m4a extension.
    EXPECT_TRUE(NoxFile_PathExists(mFolder.Path("a/b/c/refusals.m4a")));
    // From here the conditions are met one at a time, running first and enabled second, so each
    // refusal has a single cause. The same audio buffer is offered each time and is taken in the
    // end.
    EXPECT_EQ(recorder->InputMediaBufferReceived(nullptr, 1, audio).GetCode(), KTAVResult::ErrInvalidState); // Paused
    recorder.Run();
    EXPECT_EQ(recorder->InputMediaBufferReceived(nullptr, 1, audio).GetCode(), KTAVResult::ErrInvalidState); // off
    recorder->SetEnableRecording(true);
    // Video is on pin 0 and sound on pin 1. This recording is of sound, so the picture is refused
    // although the recorder runs and is enabled.
    EXPECT_EQ(recorder->InputMediaBufferReceived(nullptr, 0, video).GetCode(), KTAVResult::ErrInvalidState);
    // Pin 2 carries neither track, and its buffer is answered with Ok where the unselected video
    // pin refuses the same one.
    EXPECT_EQ(recorder->InputMediaBufferReceived(nullptr, 2, video).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(recorder->InputMediaBufferReceived(nullptr, 1, audio).GetCode(), KTAVResult::Ok);
    recorder.Deinit();
    EXPECT_FALSE(recorder->IsOpen());
    EXPECT_TRUE(recorder->GetChildUnits().empty());

    // The opposite selection: video is taken and sound refused. Configure uses the folder rec, so
    // the equal name does not meet the file made above.
    KTAVUnitHarness<KTAVSinkRecorder> videoOnly{RecorderDescriptor()};
    Configure(*videoOnly, "MP4", 2, "refusals");
    Start(videoOnly);
    EXPECT_EQ(videoOnly->InputMediaBufferReceived(nullptr, 1, audio).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(videoOnly->InputMediaBufferReceived(nullptr, 0, video).GetCode(), KTAVResult::Ok);
}

TEST_F(Recorder, SetupFailuresLeaveNoMultiplexer)
{
    // A folder that cannot be made: the file is a plain file's child.
    CTestMediaTools::WriteFile(mFolder.Path("plain"), {1});
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    // The parent of this folder is an ordinary file, so creating the directory has to fail
    // whatever rights the test runs with.
    recorder->SetRecordingPath(mFolder.Path("plain/rec"));
    recorder->SetRecordingFilename("clip");
    EXPECT_EQ(recorder.Init().GetCode(), KTAVResult::ErrCouldNotOpenFile);
    // A failed Init must leave the recorder as it was before, with no half-made multiplexer among
    // its children.
    EXPECT_FALSE(recorder->IsInitialized());
    EXPECT_TRUE(recorder->GetChildUnits().empty());
}

// Type and selection go into the recorder; extension and streams are what the finished file must
// show, with video before audio as Streams returns them.
struct FileCase {
    const char* type;
    int selection;
    const char* extension;
    std::vector<std::string> streams;
};

// GoogleTest finds this by the argument's type and prints the case with it in messages. It has to
// stay in the same namespace as FileCase, or the bytes of the struct would be printed instead.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.type << c.selection; }

class RecorderFile : public Recorder, public ::testing::WithParamInterface<FileCase> {};

TEST_P(RecorderFile, ReadsCleanlyWithTheSelectedTracks)
{
    const FileCase& c = GetParam();
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    Configure(*recorder, c.type, c.selection, "clip01");
    Start(recorder);
    const std::string path = mFolder.Path(std::string("rec/clip01") + c.extension);
    EXPECT_EQ(recorder->GetStringProperty(kKTAVPropRecordingFullPath), path);
    const int64_t base = 1000000;
    // 120 pictures are four seconds. A track that is not selected must not be sent, because the
    // recorder would refuse its buffers and Feed asserts that each write succeeds.
    Feed(recorder, mH264, KTAVCompressedData::CodecTypeH264, 120, base, c.selection != 3, c.selection != 2);
    // Waits before Deinit, so that the buffers still queued at the multiplexer's pins are handed
    // on while it works. The file is probed after Deinit has finished it.
    WaitUntilDelivered(*recorder);
    recorder.Deinit();

    EXPECT_EQ(Warnings(path), "");
    EXPECT_EQ(Streams(path), c.streams);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    // Taken from the first buffer the MP4 multiplexer handed back (MPEG-TS
    // packets carry no time stamp of their own).
    if (std::string(c.type) == "MP4") {
        // The window is the four seconds that were fed, from 1000000 up to but not including
        // 5000000.
        EXPECT_GE(recorder->GetRecordingClipStartTime(), base);
        EXPECT_LT(recorder->GetRecordingClipStartTime(), base + 4000000);
    }
    // The .tables file beside a recording must be gone once the recording has ended in the
    // ordinary way.
    EXPECT_FALSE(NoxFile_PathExists(path + ".tables"));
}

INSTANTIATE_TEST_SUITE_P(All, RecorderFile,
                         ::testing::Values(FileCase{"MP4", 1, ".mp4", {"h264", "aac"}},
                                           FileCase{"MP4", 2, ".m4v", {"h264"}},
                                           FileCase{"MP4", 3, ".m4a", {"aac"}},
                                           FileCase{"MPEGTS", 1, ".ts", {"h264", "aac"}}),
                         [](const auto& info) {
                             // Builds test name endings such as MP41 and MPEGTS1. GoogleTest wants
                             // them unique and made of letters, digits and underscores, so a case
                             // that repeats a type and selection needs another scheme.
                             return std::string(info.param.type) + std::to_string(info.param.selection);
                         });

TEST_F(Recorder, AClipStartTimeSetBeforehandStays)
{
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    Configure(*recorder, "MP4", 1, "clip");
    // Replaces the default of -1 before the first buffer. The buffers start at 1000000, so a
    // recorder that still took the time from them could not end up with 777.
    recorder->SetIntProperty(kKTAVPropClipStartTime, 777);
    Start(recorder);
    Feed(recorder, mH264, KTAVCompressedData::CodecTypeH264, 90, 1000000, true, true);
    recorder.Deinit();
    EXPECT_EQ(recorder->GetIntProperty(kKTAVPropClipStartTime), 777);
}

TEST_F(Recorder, ACodecChangeWhileRecordingLeavesTwoPlayableFiles)
{
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    Configure(*recorder, "MP4", 1, "clip");
    Start(recorder);
    // Keeping the pointer does two things: the wait below can tell the new multiplexer from the
    // old, and the old one can still be asked whether it was deinitialised.
    const KTAVUnitPtr first = OnlyChild(*recorder);
    ASSERT_TRUE(first);
    Feed(recorder, mH264, KTAVCompressedData::CodecTypeH264, 90, 1000000, true, true);

    recorder->SetStringProperty(kKTAVPropRecordingVideoCodec, "HEVC");
    // Setting the codec merely starts the rebuild. Pictures of the new codec must wait until the
    // new multiplexer is ready, or Feed's writes could be refused.
    const KTAVUnitPtr second = WaitForNewMultiplexer(*recorder, first);
    EXPECT_FALSE(first->IsInitialized());
    EXPECT_EQ(recorder->GetChildUnits().size(), 1u);
    // Recording goes on by itself after a rebuild, without being enabled again from outside.
    EXPECT_TRUE(recorder->GetEnableRecording());
    // The finished file keeps its name; the new one takes the next.
    const std::string again = mFolder.Path("rec/clip #2.mp4");
    EXPECT_EQ(recorder->GetStringProperty(kKTAVPropRecordingFullPath), again);
    const auto hevc = CTestMP4Writer::VideoUnits(CTestMediaTools::FixturePath("hevc_480p2997_window.265"), true);
    // The first part covered three seconds from 1000000 and so ended at 4000000; the second starts
    // a second later, and time does not run backwards.
    Feed(recorder, hevc, KTAVCompressedData::CodecTypeHEVC, 60, 5000000, true, true);
    recorder.Deinit();

    const std::string original = mFolder.Path("rec/clip.mp4");
    EXPECT_EQ(Warnings(original), "");
    EXPECT_EQ(Streams(original), (std::vector<std::string>{"h264", "aac"}));
    EXPECT_EQ(Warnings(again), "");
    EXPECT_EQ(Streams(again), (std::vector<std::string>{"hevc", "aac"}));
    EXPECT_EQ(CTestMediaTools::DecodeErrors(original), "");
}

TEST_F(Recorder, ANewFileNameRebuildsTheSameOneDoesNot)
{
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    Configure(*recorder, "MP4", 1, "clip01");
    Start(recorder);
    const KTAVUnitPtr first = OnlyChild(*recorder);
    ASSERT_TRUE(first);
    // Setting the name it already has must not start a rebuild. The check is made at the end, when
    // a rebuild started by mistake would have had time to leave its file.
    recorder->SetStringProperty(kKTAVPropRecordingFileName, "clip01");
    recorder->SetStringProperty(kKTAVPropRecordingThumbnailPath, mFolder.Path("thumb.png"));
    // The thumbnail path reaches the multiplexer already in use, so a change of it needs no
    // rebuild.
    EXPECT_EQ(first->GetStringProperty(kKTAVPropRecordingThumbnailPath), mFolder.Path("thumb.png"));
    recorder->SetStringProperty(kKTAVPropRecordingFileName, "clip02");
    WaitForNewMultiplexer(*recorder, first);
    EXPECT_TRUE(NoxFile_PathExists(mFolder.Path("rec/clip02.mp4")));
    Feed(recorder, mH264, KTAVCompressedData::CodecTypeH264, 60, 1000000, true, true);
    recorder.Deinit();
    EXPECT_EQ(Warnings(mFolder.Path("rec/clip02.mp4")), "");
    // A rebuild for the unchanged name would have made a second file.
    EXPECT_FALSE(NoxFile_PathExists(mFolder.Path("rec/clip01 #2.mp4")));
}

TEST_F(Recorder, AnExistingFileIsNeverReplaced)
{
    ASSERT_TRUE(NoxFile_CreateDirectory(mFolder.Path("rec"), true));
    // Both the plain name and the first numbered one are taken, so the recorder has to go on
    // counting until it finds a free name.
    CTestMediaTools::WriteFile(mFolder.Path("rec/clip.mp4"), {1, 2, 3});
    CTestMediaTools::WriteFile(mFolder.Path("rec/clip #2.mp4"), {4});
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    Configure(*recorder, "MP4", 1, "clip");
    Start(recorder);
    EXPECT_EQ(recorder->GetPath(), mFolder.Path("rec/clip #3.mp4"));
    recorder.Deinit();
    // The contents are compared as well, since a file that was opened and cut short would still
    // exist under its name.
    EXPECT_EQ(CTestMediaTools::ReadFile(mFolder.Path("rec/clip.mp4")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(CTestMediaTools::ReadFile(mFolder.Path("rec/clip #2.mp4")), (std::vector<uint8_t>{4}));
}

// The timeshift's ring file is a buffer: a new ring replaces an old one.
TEST_F(Recorder, ATimeshiftRingReplacesItsOldFile)
{
    ASSERT_TRUE(NoxFile_CreateDirectory(mFolder.Path("rec"), true));
    // Three bytes that are no MP4, so the streams read at the end can come from nothing but the
    // new recording.
    CTestMediaTools::WriteFile(mFolder.Path("rec/_Tidebank.mp4"), {1, 2, 3});
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    Configure(*recorder, "MP4", 1, "_Tidebank");
    Start(recorder);
    // The path keeps the plain name although a file was there, unlike in the test above, where a
    // taken name leads to a number.
    EXPECT_EQ(recorder->GetPath(), mFolder.Path("rec/_Tidebank.mp4"));
    Feed(recorder, mH264, KTAVCompressedData::CodecTypeH264, 60, 1000000, true, true);
    recorder.Deinit();
    EXPECT_FALSE(NoxFile_PathExists(mFolder.Path("rec/_Tidebank #2.mp4")));
    EXPECT_EQ(Streams(mFolder.Path("rec/_Tidebank.mp4")), (std::vector<std::string>{"h264", "aac"}));
}

TEST_F(Recorder, AFailedRebuildRefusesLaterBuffers)
{
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    Configure(*recorder, "MP4", 1, "clip");
    Start(recorder);
    const KTAVUnitPtr first = OnlyChild(*recorder);
    ASSERT_TRUE(first);
    CTestMediaTools::WriteFile(mFolder.Path("plain"), {1});
    // The folder cannot be made below a plain file, so the rebuild this starts fails after the old
    // multiplexer has been given up.
    recorder->SetRecordingPath(mFolder.Path("plain/rec"));
    // Done when the old multiplexer is gone, none came instead and the
    // enable flag is back.
    while (first->IsInitialized() || !recorder->GetChildUnits().empty() || !recorder->GetEnableRecording())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto audio = CTestMP4Writer::MakeBuffer(mAudio.units[0], 0, -1);
    // With no multiplexer left, the recorder still counts as initialised, running and enabled, yet
    // has to refuse the buffer instead of dropping it with an Ok.
    EXPECT_EQ(recorder->InputMediaBufferReceived(nullptr, 1, audio).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_TRUE(recorder->IsInitialized());
    // A rebuild that works takes buffers again.
    recorder->SetRecordingPath(mFolder.Path("rec2"));
    // Null, because the failed rebuild left no multiplexer to tell the new one from; the first one
    // that is ready will do.
    WaitForNewMultiplexer(*recorder, nullptr);
    EXPECT_EQ(recorder->InputMediaBufferReceived(nullptr, 1, audio).GetCode(), KTAVResult::Ok);
}


// Recording control as far as a failed write reaches it.
class CWriteFailureControl final : public KTAVRecordingControlInterface {
public:
    // The interface asks for all of these, but the tests here look at write failures alone, so the
    // others do nothing and answer Ok, false, zero or an empty path.
    KTAVResult StartRecordingInternal(const std::vector<KTAVSourceDescriptor>&, int32_t, const std::string&,
                                      const KTAV_Recording::KTAVRecordingMetaData&, bool) override
    {
        return KTAVResult::Ok;
    }
    void StopRecordingInternal(const std::string&, bool, const KTAV_Recording::KTAVRecordingMetaData&, bool) override {}
    KTAVResult AddLiveCommentarySource() override { return KTAVResult::Ok; }
    KTAVResult AddRecorderForSources(const std::vector<KTAVSourceDescriptor>&, int32_t, int32_t) override
    {
        return KTAVResult::Ok;
    }
    KTAVResult StopLiveCommentaryRecording(const KTAV_Recording::KTAVRecordingMetaData&) override
    {
        return KTAVResult::Ok;
    }
    void ScheduleRecordingThumbnail(const KTAVUnitPtr&, int64_t) override {}
    std::string GetCurrentRecordingFullPath() const override { return {}; }
    int64_t GetRecordingStartTime() const override { return 0; }
    // Keeps each report as one string, so that a comparison of the list covers the error, the path
    // and the number of reports at once. The lock allows a report from another thread while the
    // list is read.
    void ReportRecordingWriteFailure(const std::string& path, const std::string& error) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReports.push_back(error + " writing " + path);
    }
    void SetTimeshiftStarting(bool) override {}
    bool HasTimeshiftEntry() override { return false; }
    KTAVResult RegisterTimeshiftRecording(const KTAV_Recording::KTAVRecordingMetaData&) override
    {
        return KTAVResult::Ok;
    }
    void RemoveRestartObservers() override {}

    // Returns a copy made under the lock, so the caller can compare it while further reports may
    // arrive.
    std::vector<std::string> Reports()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mReports;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mReports;
};

TEST_F(Recorder, AWriteThatFailsIsReportedOnceToRecordingControl)
{
    // Declared before the recorder and therefore destroyed after it, so a report made while the
    // recorder goes down still finds it.
    CWriteFailureControl control;
    KTAVRecordingControlInterface* previous = KTAVRecordingControlInterface::Install(&control);
    KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
    Configure(*recorder, "MP4", 1, "full");
    Start(recorder);

    // Files of this process may not grow past 64 KiB, as on a full disk.
    struct sigaction ignore {};
    struct sigaction previousAction {};
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with EFBIG, and the recorder gets an error to report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousAction);
    struct rlimit previousLimit {};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    struct rlimit limit = previousLimit;
    // The soft limit alone is lowered. The hard limit stays, which is what allows the old value to
    // be put back without special rights.
    limit.rlim_cur = 65536;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Eight seconds of pictures and sound, well past the point of failure. Feed still expects Ok
    // for each write, so the failure shows in the report and not in the answer to a buffer.
    Feed(recorder, mH264, KTAVCompressedData::CodecTypeH264, 240, 1000000, true, true);
    recorder.Deinit();
    // Undone before the checks, as the limit holds for the whole process and later tests write
    // files too. The limit goes first: with the default signal action back while it still held, a
    // large write would end the process.
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);
    KTAVRecordingControlInterface::Install(previous);

    // A list with one element: the writes that follow the first failure must not add reports of
    // their own.
    EXPECT_EQ(control.Reports(),
              std::vector<std::string>{std::string(std::strerror(EFBIG)) + " writing " + mFolder.Path("rec/full.mp4")});
}

// A process whose files may not grow past a limit, as on a full disk: the
// recording in a forked child fails with EFBIG half-way, is reported once,
// and leaves a file (the main one, or the ".m4a" sub-track) that ffprobe
// reads with the samples handed over before the failure, in their order.
TEST_F(Recorder, AFileThatCannotGrowKeepsEverySampleWrittenBeforeTheFailure)
{
    struct Case {
        int selection;
        const char* name;
        const char* extension;
    };
    for (const Case& c : {Case{1, "limited", ".mp4"}, Case{3, "limitedsub", ".m4a"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = mFolder.Path(std::string("rec/") + c.name + c.extension);
        // The limit lies 200000 bytes beyond the multiplexer's room and the 48 bytes, or 30000 for
        // the much smaller sound track, so the failure falls among the samples and not at the
        // start of the file.
        const int64_t limit = KTAVMultiplexerMP4::kRecordingMoovRoom + 48 + (c.selection == 3 ? 30000 : 200000);
        // The limit and the ignored signal are set in the child and end with it, so the parent has
        // nothing to restore and can read the file under its own limits.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CWriteFailureControl control;
            KTAVRecordingControlInterface::Install(&control);
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl {};
            getrlimit(RLIMIT_FSIZE, &rl);
            rl.rlim_cur = static_cast<rlim_t>(limit);
            setrlimit(RLIMIT_FSIZE, &rl);
            KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
            Configure(*recorder, "MP4", c.selection, c.name);
            Start(recorder);
            // Five seconds of sound, with pictures unless the selection is 3, which is more than
            // the limit leaves room for.
            Feed(recorder, mH264, KTAVCompressedData::CodecTypeH264, 150, 1000000, c.selection != 3, true);
            recorder.Deinit();
            const std::vector<std::string> expected{std::string(std::strerror(EFBIG)) + " writing " + path};
            // Leaves without running destructors, so the child does not clean up the folder that
            // the parent is about to read. The exit code says what went wrong: 2 for a failed
            // check in the child, 3 for reports that differ from the single one expected.
            _exit(::testing::Test::HasFailure() ? 2 : control.Reports() == expected ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit code, so this is settled before the code is read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_LE(CTestMediaTools::ReadFile(path).size(), static_cast<size_t>(limit));
        EXPECT_FALSE(NoxFile_Exists(path + ".tables"));
        EXPECT_EQ(Warnings(path), "");
        EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
        // Lists the packet sizes of one kind of stream in file order. ffprobe gives the sizes as
        // text, hence the conversion. Sizes serve as a fingerprint by which the samples can be
        // matched to the units that were fed.
        auto sizes = [&](const char* stream) {
            std::vector<size_t> list;
            const auto probe = CTestMediaTools::Probe(std::string("-show_packets -select_streams ") + stream, path);
            for (const auto& p : probe["packets"])
                list.push_back(std::stoul(p["size"].get<std::string>()));
            return list;
        };
        const std::vector<size_t> audio = sizes("a");
        ASSERT_FALSE(audio.empty());
        // Five seconds of sound are 235 frames, and the bound is 150 * 64 / 45 = 213, so passing
        // it shows that the failure did cut the recording short.
        if (c.selection == 3) {
            // Every frame handed over up to the failure, without its header.
            EXPECT_LT(audio.size(), 150u * 64 / 45);
            // The index wraps round as it does in Feed, so frame i is compared with the very unit
            // it was made from.
            for (size_t i = 0; i < audio.size(); ++i)
                EXPECT_EQ(audio[i], mAudio.units[i % mAudio.units.size()].size() - 7) << i;
            continue;
        }
        const std::vector<size_t> video = sizes("v");
        ASSERT_FALSE(video.empty());
        EXPECT_LT(video.size(), 150u);
        // The sizes of all 150 pictures in the order Feed sent them, with the same wrapping of the
        // stream.
        std::vector<size_t> handed;
        for (size_t i = 0; i < 150; ++i)
            handed.push_back(mH264.units[i % mH264.units.size()].size());
        // The GOP cache starts at the first key picture and shows it until the
        // sound that came before it is covered; then every picture follows.
        size_t first = 0;
        // Passes over the repeats of the key picture, which show as equal sizes at the front. For
        // sizes 900, 900, 900, 300 it stops at 2, the last repeat, so the key picture itself still
        // takes part in the comparison.
        while (first + 1 < video.size() && video[first + 1] == video[0])
            ++first;
        // The recorded sizes must occur in the handed list as one unbroken run. A picture lost or
        // swapped in the middle breaks the run, while a later start and an early end are allowed.
        EXPECT_NE(std::search(handed.begin(), handed.end(), video.begin() + static_cast<long>(first), video.end()),
                  handed.end());
    }
}

// A recording whose process is killed at a moment of the table leaves a file
// that the recovery finishes: it plays, with its video and its sound.
TEST_F(Recorder, AKilledRecordingIsMadePlayableByTheRecovery)
{
    // At 30 pictures a second these moments lie 1.5, 3, about 4 and about 6.7 seconds into the
    // recording.
    for (const int pictures : {45, 90, 121, 200}) {
        SCOPED_TRACE(pictures);
        const std::string name = "killed" + std::to_string(pictures);
        // The recording runs in a child because it has to die without tidying up, and the test
        // itself must live on to recover the file.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Every sample's record reaches the disk, as it does about once a second.
            MP4SampleLogSetFlushIntervalForTesting(0);
            KTAVUnitHarness<KTAVSinkRecorder> recorder{RecorderDescriptor()};
            Configure(*recorder, "MP4", 1, name);
            Start(recorder);
            Feed(recorder, mH264, KTAVCompressedData::CodecTypeH264, pictures, 1000000, true, true);
            // SIGKILL cannot be caught, so neither Deinit nor a destructor runs, and the file
            // stays as the last write left it.
            raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Makes sure that the child died at the chosen point and not earlier from a crash, which
        // would end it with another signal.
        ASSERT_EQ(WTERMSIG(status), SIGKILL);

        const std::string path = mFolder.Path("rec/" + name + ".mp4");
        // The recovery works on the file in place: the same path is probed and decoded right after
        // it.
        EXPECT_TRUE(KTAV_MP4::MP4Helper::RecoverMP4(path).Succeeded());
        EXPECT_EQ(Warnings(path), "");
        EXPECT_EQ(Streams(path), (std::vector<std::string>{"h264", "aac"}));
        EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    }
}

} // namespace
