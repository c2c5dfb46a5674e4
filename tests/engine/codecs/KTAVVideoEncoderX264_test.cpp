// The x264 encoder unit: the parameters it gives x264, the access units it
// delivers, and the streams it makes, checked with ffprobe and ffmpeg.

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/codecs/KTAVVideoEncoderX264.h"
#include "engine/codecs/bitstream/H264NalScan.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "tests/engine/codecs/CTestEncoderDataFolder.h"
#include "tests/engine/codecs/CTestNV12Frames.h"
#include "tests/engine/processing/KTAVLogCapture.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestReceiver.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "portable-core/files/NoxFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <x264.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kVideoEncoderFilterType = 5;

using Bytes = std::vector<uint8_t>;

// The copy is made while the read lock is alive, because the lock is what hands out the RAM
// storage. A buffer that cannot be locked gives an empty vector, so a failed read shows up as
// missing bytes in the caller's checks and the null storage is never touched.
Bytes BytesOf(const KTAVMediaBufferPtr& buffer)
{
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result = KTAVResult::Ok;
    KTAVMediaBufferReadLock lock(buffer, &ram, &result);
    if (!result.Succeeded())
        return {};
    return Bytes(ram->GetData(), ram->GetData() + ram->GetSize());
}

// The low five bits of a NAL unit's first byte are its H.264 type, so 0x67 & 0x1F gives 7, a
// sequence parameter set, and 0x65 gives 5, an IDR slice. Empty pieces are passed over, since they
// have no first byte to read. The order of the result is the order in the access unit.
std::vector<int> NalTypes(const Bytes& accessUnit)
{
    std::vector<int> types;
    for (const Bytes& nal : CTestMediaTools::SplitAnnexB(accessUnit))
        if (!nal.empty())
            types.push_back(nal[0] & 0x1F);
    return types;
}

// The text is taken by the length that comes back with the pointer, not by a terminating zero, as
// it lies inside the stream. Without a banner the result is an empty string, which makes a check
// for a present option fail and a check for an absent one pass.
std::string Banner(const Bytes& accessUnit)
{
    int32_t length = 0;
    const char* text = H264FindX264Banner(accessUnit.data(), static_cast<int32_t>(accessUnit.size()), false, 4, length);
    return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// The unit with a probe of its encoder mutex, asked from another thread.
class ProbedEncoder : public KTAVVideoEncoderX264 {
public:
    using KTAVVideoEncoderX264::KTAVVideoEncoderX264;
    // The try has to come from another thread: on the thread that already holds the mutex, a
    // recursive mutex would let it succeed and a plain one has no defined answer. A successful try
    // is undone on the same thread that made it, and the join before the return makes the plain
    // bool readable here.
    bool EncoderMutexIsFree() const
    {
        bool free = false;
        std::thread([&] {
            free = GetEncoderMutex().TryLock();
            if (free)
                GetEncoderMutex().Unlock();
        }).join();
        return free;
    }
};

// Counts the access units that reach it while the encoder mutex is held.
class ProbingReceiver : public KTAVMediaBufferDelegate {
public:
    explicit ProbingReceiver(const ProbedEncoder& encoder) : mEncoder(encoder) {}
    // This runs inside the encoder's delivery, so the probe sees the mutex as it is at that
    // moment. It answers Ok whatever it finds; the test compares the two counters afterwards.
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr&) override
    {
        ++received;
        if (!mEncoder.EncoderMutexIsFree())
            ++underTheMutex;
        return KTAVResult::Ok;
    }
    std::string GetDelegateName() override { return "probing receiver"; }

    int received = 0;
    int underTheMutex = 0;

private:
    // A plain reference, so the encoder has to outlive each delivery made to this receiver.
    const ProbedEncoder& mEncoder;
};

class KTAVVideoEncoderX264Test : public KTAVManagerUnitsTest {
protected:
    // An x264 unit with this configuration, initialised and running, its
    // output collected.
    std::shared_ptr<KTAVVideoEncoderX264> MakeRunningEncoder(const KTAVVideoEncoderConfiguration& configuration)
    {
        // The checks in this helper are EXPECT and not ASSERT because a gtest ASSERT can only be
        // used in a function that returns void. A failed step is reported, and the caller still
        // gets the unit.
        auto encoder =
            std::make_shared<KTAVVideoEncoderX264>(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
        // The configuration has to be in place before Init, and the output pin is connected before
        // the unit runs, so that the first access unit already has a receiver.
        encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, configuration.ToJSON());
        EXPECT_TRUE(encoder->Init().Succeeded());
        EXPECT_TRUE(encoder->ConnectOutputPin(0, output).Succeeded());
        EXPECT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
        return encoder;
    }

    // Runs count pictures of testsrc2 through the frame path, then Deinit,
    // which delivers the delayed ones; answers the whole stream.
    Bytes Encode(const KTAVVideoEncoderConfiguration& configuration, int count, int32_t stride = 0)
    {
        // The fixture's output gathers across encoders, so a test that calls this twice must clear
        // it in between or the second stream begins with the first. The stride is handed to the
        // picture source, and its default of 0 gives packed rows. The frame rate is cut to a whole
        // number for the source, so 29.97 would feed it 29.
        auto encoder = MakeRunningEncoder(configuration);
        CTestNV12Frames frames(configuration.mWidth, configuration.mHeight,
                               static_cast<int32_t>(configuration.mFramerateFps), count);
        for (auto frame = frames.Next(stride); frame; frame = frames.Next(stride))
            EXPECT_TRUE(encoder->InputMediaBufferReceived(nullptr, 0, frame).Succeeded());
        encoder->Deinit();
        Bytes stream;
        // The buffers are read after the encoder was closed, so each delivered buffer has to keep
        // its bytes beyond the codec's own life. The stream is joined in delivery order, which is
        // decoding order when there are B pictures.
        for (const auto& delivery : output->Deliveries()) {
            const Bytes unit = BytesOf(delivery.buffer);
            stream.insert(stream.end(), unit.begin(), unit.end());
        }
        return stream;
    }

    // Constructing an encoder writes a debug file and looks for an override, so this folder is
    // declared first: it is ready before the other members and goes after them.
    CTestEncoderDataFolder data;
    KTAVScopedUnitType scaler = KTAVScopedUnitType::Filter(2, [](const KTAVFilterCreationDescriptor&) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestFilter>("scaler", 2));
    });
    std::shared_ptr<KTAVTestReceiver> output = std::make_shared<KTAVTestReceiver>("x264 output");
    CTestTemporaryFolder folder{"x264-stream"};
};

TEST_F(KTAVVideoEncoderX264Test, DefaultConfigurationGivesTheseParameters)
{
    KTAVVideoEncoderX264 encoder(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    // BuildParameters works on a unit that was never initialised, and hands the structure it
    // allocates to the caller. The assertions before the first field check keep a failed call from
    // being dereferenced.
    x264_param_t* parameters = nullptr;
    ASSERT_TRUE(encoder.BuildParameters(KTAVVideoEncoderConfiguration(), &parameters).Succeeded());
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->i_width, 1920);
    EXPECT_EQ(parameters->i_height, 1080);
    // The rate is given as a fraction over 10000: 600000 / 10000 is 60 pictures a second. Such a
    // denominator leaves room for four decimals of a fractional rate.
    EXPECT_EQ(parameters->i_fps_num, 600000u);
    EXPECT_EQ(parameters->i_fps_den, 10000u);
    // x264 has no separate method for a constant bit rate. It is average bit rate with the VBV
    // maximum equal to the average, which is why the three numbers below agree.
    EXPECT_EQ(parameters->rc.i_rc_method, X264_RC_ABR);
    // x264 counts in kilobits, so the default 20000000 bits a second become 20000. A VBV buffer of
    // the same number holds one second of stream at the maximum rate.
    EXPECT_EQ(parameters->rc.i_bitrate, 20000);
    EXPECT_EQ(parameters->rc.i_vbv_max_bitrate, 20000);
    EXPECT_EQ(parameters->rc.i_vbv_buffer_size, 20000);
    // Equal bounds ask for a key frame at a fixed distance: 15 pictures, or a quarter of a second
    // at 60 a second. These are the requested values, read before any encoder is opened with them.
    EXPECT_EQ(parameters->i_keyint_max, 15);
    EXPECT_EQ(parameters->i_keyint_min, 15);
    EXPECT_EQ(parameters->i_bframe, 0);
    EXPECT_EQ(parameters->b_cabac, 1);
    // Repeated headers put the parameter sets in front of each key frame, so that a decoder can
    // join there, and Annex B separates the NAL units with start codes instead of length fields.
    EXPECT_EQ(parameters->b_repeat_headers, 1);
    EXPECT_EQ(parameters->b_annexb, 1);
    EXPECT_EQ(parameters->i_csp, X264_CSP_NV12);
    // The level is written as ten times its number, so 42 is level 4.2. A 1920x1080 picture is 120
    // x 68 = 8160 macroblocks, and 60 of them make 489600 a second, which is above what level 4.1
    // allows and within 4.2.
    EXPECT_EQ(parameters->i_level_idc, 42);
    EXPECT_EQ(parameters->vui.i_vidformat, 5);
    EXPECT_EQ(parameters->vui.b_fullrange, 0);
    // In H.264 the value 1 stands for BT.709 in all three colour fields, and the cleared full
    // range flag above means video range samples.
    EXPECT_EQ(parameters->vui.i_colorprim, 1);
    EXPECT_EQ(parameters->vui.i_transfer, 1);
    EXPECT_EQ(parameters->vui.i_colmatrix, 1);
    // The sample aspect ratio fits a 16:9 picture: 16 x 1080 = 17280 over 9 x 1920 = 17280, left
    // unreduced, which is 1:1.
    EXPECT_EQ(parameters->vui.i_sar_width, 17280);
    EXPECT_EQ(parameters->vui.i_sar_height, 17280);
    // The preset's own choices stay: "ultrafast" has no deblocking and no
    // 8x8 transform.
    EXPECT_EQ(parameters->b_deblocking_filter, 0);
    EXPECT_EQ(parameters->analyse.b_transform_8x8, 0);
    // The unit frees the parameters it made with its own close.
    x264_param_cleanup(parameters);
    std::free(parameters);
}

TEST_F(KTAVVideoEncoderX264Test, ThePresetDecidesThe8x8Transform)
{
    struct Case {
        int32_t preset;
        int transform8x8;
    };
    // Only preset 0 comes out without the transform, so the unit must leave x264's choice alone
    // instead of forcing one value. The choice reaches the stream: H.264 allows the 8x8 transform
    // from the High profile on, while a CABAC stream without it can be Main.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}}) {
        SCOPED_TRACE(c.preset);
        KTAVVideoEncoderX264 encoder(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
        KTAVVideoEncoderConfiguration configuration;
        configuration.mQualityPreset = c.preset;
        x264_param_t* parameters = nullptr;
        ASSERT_TRUE(encoder.BuildParameters(configuration, &parameters).Succeeded());
        EXPECT_EQ(parameters->analyse.b_transform_8x8, c.transform8x8);
        x264_param_cleanup(parameters);
        std::free(parameters);
    }
}

TEST_F(KTAVVideoEncoderX264Test, OpeningLogsTheOptionTextBeforeAndAfterTheEncoderSettles)
{
    // The capture has to exist before the encoder is made, since both lines are written while it
    // opens.
    KTAVLogCapture log;
    auto encoder = MakeRunningEncoder(KTAVVideoEncoderConfiguration());
    std::vector<std::string> lines;
    for (const std::string& message : log.Messages())
        if (message.rfind("x264 options: ", 0) == 0)
            lines.push_back(message);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("1920x1080"), std::string::npos) << line;
        // The spaces on both sides make the match cover a whole option: " keyint=15 " is not found
        // in "keyint=150", and " bitrate=20000 " is not found inside a longer option name.
        EXPECT_NE(line.find(" bitrate=20000 "), std::string::npos) << line;
        EXPECT_NE(line.find(" 8x8dct=0 "), std::string::npos) << line;
        EXPECT_NE(line.find(" keyint=15 "), std::string::npos) << line;
    }
    encoder->Deinit();
}

TEST_F(KTAVVideoEncoderX264Test, RateControlFollowsCBRBitRateAndMaximum)
{
    struct Case {
        const char* name;
        bool cbr;
        int64_t bitrate, maxBitrate;
        double fps;
        int method, kbps, vbvMax, vbvBuffer;
    };
    x264_param_t preset;
    // The expected fallback values are read from x264's own preset instead of being written out,
    // so the test holds for whatever the linked library chooses there.
    x264_param_default_preset(&preset, "ultrafast", nullptr);
    // A maximum of 12000000 gives 12000 for both the VBV rate and its buffer, and no maximum
    // leaves VBV off. Without a bit rate, or below one picture a second, the unit does not touch
    // the rate control at all, so the preset's method and rate stay, even with CBR asked for or
    // 8000000 given.
    const Case cases[] = {
        {"VBR without maximum", false, 8000000, 0, 60.0, X264_RC_ABR, 8000, 0, 0},
        {"VBR with maximum", false, 8000000, 12000000, 60.0, X264_RC_ABR, 8000, 12000, 12000},
        {"no bit rate", true, 0, 0, 60.0, preset.rc.i_rc_method, preset.rc.i_bitrate, 0, 0},
        {"VBR below one frame a second", false, 8000000, 0, 0.5, preset.rc.i_rc_method, preset.rc.i_bitrate, 0, 0},
    };
    for (const Case& c : cases) {
        KTAVVideoEncoderConfiguration configuration;
        configuration.mCBR = c.cbr;
        configuration.mBitrateBps = c.bitrate;
        configuration.mMaxBitrateBps = c.maxBitrate;
        configuration.mFramerateFps = c.fps;
        KTAVVideoEncoderX264 encoder(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
        x264_param_t* parameters = nullptr;
        ASSERT_TRUE(encoder.BuildParameters(configuration, &parameters).Succeeded()) << c.name;
        EXPECT_EQ(parameters->rc.i_rc_method, c.method) << c.name;
        EXPECT_EQ(parameters->rc.i_bitrate, c.kbps) << c.name;
        EXPECT_EQ(parameters->rc.i_vbv_max_bitrate, c.vbvMax) << c.name;
        EXPECT_EQ(parameters->rc.i_vbv_buffer_size, c.vbvBuffer) << c.name;
        x264_param_cleanup(parameters);
        std::free(parameters);
    }
    // This structure lives on the stack, so only what x264 allocated inside it is released and
    // there is no free.
    x264_param_cleanup(&preset);
}

TEST_F(KTAVVideoEncoderX264Test, AccessUnitsCarryHeadersBannerAndTimesOnThe90kHzGrid)
{
    auto encoder = MakeRunningEncoder(KTAVVideoEncoderConfiguration());
    CTestNV12Frames frames(1920, 1080, 60, 20);
    int64_t index = 0;
    for (auto frame = frames.Next(); frame; frame = frames.Next(), ++index) {
        // The first picture is stamped off the 90 kHz grid.
        frame->SetTimestamp(KTAVTimestamp(1000005 + index * 16667));
        EXPECT_TRUE(encoder->InputMediaBufferReceived(nullptr, 0, frame).Succeeded());
    }
    encoder->Deinit();
    const auto deliveries = output->Deliveries();
    // The default configuration has no B pictures, and each of the 20 pictures comes out as
    // exactly one access unit. The assertion guards the indexing below.
    ASSERT_EQ(deliveries.size(), 20u);

    const Bytes first = BytesOf(deliveries[0].buffer);
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), (Bytes{0, 0, 0, 1}));
    // The first access unit holds the sequence and picture parameter sets (7 and 8), the
    // supplemental information with the banner (6) and an IDR slice (5). The order is part of the
    // check.
    EXPECT_EQ(NalTypes(first), (std::vector<int>{7, 8, 6, 5}));
    EXPECT_EQ(Banner(first).rfind("x264", 0), 0u);
    // 1000005 microseconds are 90000.45 ticks of 90 kHz. The whole tick 90000 is exactly 1000000
    // microseconds, so the odd 5 are lost.
    EXPECT_EQ(deliveries[0].buffer->GetTimestamp().GetMicroseconds(), 1000000);
    // One picture at 60 a second lasts 1500 ticks, or 16666.67 microseconds, of which the whole
    // part remains.
    EXPECT_EQ(deliveries[0].buffer->GetDuration().GetMicroseconds(), 16666);
    auto data = std::dynamic_pointer_cast<KTAVCompressedData>(deliveries[0].buffer);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetCodecType(), 0);
    EXPECT_FALSE(data->IsKeyFrame());
    auto format = std::dynamic_pointer_cast<KTAVVideoFormat>(data->GetMediaFormat());
    ASSERT_TRUE(format);
    EXPECT_EQ(format->mFourCC, KTAVMakeFourCC("H264"));
    EXPECT_EQ(format->mWidth, 1920);
    EXPECT_EQ(format->mHeight, 1080);

    // The next key frame, picture 16, carries the parameter sets again.
    const std::vector<int> sixteenth = NalTypes(BytesOf(deliveries[15].buffer));
    // Only the first two types are compared, because the check is about the parameter sets coming
    // back and not about what follows them. The picture after a key frame, by contrast, must be
    // one single non-IDR slice, type 1.
    EXPECT_EQ(std::vector<int>(sixteenth.begin(), sixteenth.begin() + 2), (std::vector<int>{7, 8}));
    EXPECT_EQ(NalTypes(BytesOf(deliveries[1].buffer)), (std::vector<int>{1}));
}

// Each access unit goes downstream on the encoding thread while the encoder
// mutex is held, from an encode and from the flush of the delayed B-frame
// pictures alike.
TEST_F(KTAVVideoEncoderX264Test, AccessUnitsLeaveUnderTheEncoderMutex)
{
    KTAVVideoEncoderConfiguration configuration;
    configuration.mWidth = 320;
    configuration.mHeight = 180;
    // B pictures make the encoder hold pictures back, so that the flush in Deinit has something to
    // deliver. Without them the check that more arrives after the last input could not hold.
    configuration.mGOPStructure = 2;
    auto encoder = std::make_shared<ProbedEncoder>(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, configuration.ToJSON());
    ASSERT_TRUE(encoder->Init().Succeeded());
    auto receiver = std::make_shared<ProbingReceiver>(*encoder);
    ASSERT_TRUE(encoder->ConnectOutputPin(0, receiver).Succeeded());
    ASSERT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
    CTestNV12Frames frames(configuration.mWidth, configuration.mHeight, 60, 60);
    for (auto frame = frames.Next(); frame; frame = frames.Next())
        EXPECT_TRUE(encoder->InputMediaBufferReceived(nullptr, 0, frame).Succeeded());
    // Taken between the last input and Deinit, this number separates what the encodes delivered
    // from what the flush did.
    const int beforeFlush = receiver->received;
    encoder->Deinit();
    EXPECT_GT(beforeFlush, 0);
    EXPECT_GT(receiver->received, beforeFlush);
    EXPECT_EQ(receiver->received, 60);
    // Equal totals mean that no delivery found the mutex free. The rule for receivers follows from
    // it: one that waits for another thread which needs this mutex would deadlock.
    EXPECT_EQ(receiver->underTheMutex, 60);
}

TEST_F(KTAVVideoEncoderX264Test, TenSecondStreamsPerConfiguration)
{
    struct Case {
        const char* name;
        int32_t width, gopStructure;
        int64_t gopLength;
        bool cbr;
        int64_t maxBitrate;
        std::string sar;
        std::vector<std::string> optionsPresent, optionsAbsent;
    };
    // x264 writes rc=cbr for average bit rate whose VBV maximum equals the bit rate, and rc=abr
    // otherwise. With CBR on, the 36000000 maximum is therefore not used and vbv_maxrate stays
    // 20000; with CBR off, 30000000 becomes 30000.
    const Case cases[] = {
        {"default", 1920, 1, 15, true, 36000000, "1:1",
         {"rc=cbr", "bitrate=20000", "vbv_maxrate=20000", "vbv_bufsize=20000", "keyint=15", "bframes=0", "8x8dct=0"},
         {}},
        {"IBP, GOP 30", 1920, 2, 30, true, 36000000, "1:1", {"keyint=30", "bframes=1"}, {}},
        {"every picture a key frame", 1920, 0, 15, true, 36000000, "1:1", {"keyint=1"}, {}},
        {"CBR off with maximum", 1920, 1, 15, false, 30000000, "1:1",
         {"rc=abr", "bitrate=20000", "vbv_maxrate=30000", "vbv_bufsize=30000"}, {}},
        {"CBR off without maximum", 1920, 1, 15, false, 0, "1:1", {"rc=abr", "bitrate=20000"}, {"vbv_maxrate"}},
        {"1440x1080 at 16:9", 1440, 1, 15, true, 36000000, "4:3", {"bitrate=20000"}, {}},
    };
    // 600 pictures at the default 60 a second are the ten seconds.
    constexpr int kPictures = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Encode joins everything the output holds, so the access units of the case before have to
        // go first.
        output->Clear();
        KTAVVideoEncoderConfiguration configuration;
        configuration.mWidth = c.width;
        configuration.mGOPStructure = c.gopStructure;
        configuration.mGOPLength = c.gopLength;
        configuration.mCBR = c.cbr;
        configuration.mMaxBitrateBps = c.maxBitrate;
        const Bytes stream = Encode(configuration, kPictures);
        EXPECT_EQ(output->Count(), static_cast<size_t>(kPictures));

        const std::string banner = Banner(stream);
        // Each option is looked for with a space on both sides so that it matches whole; one that
        // ended the banner would not be found.
        for (const std::string& option : c.optionsPresent)
            EXPECT_NE(banner.find(" " + option + " "), std::string::npos) << option << " in " << banner;
        // Here the bare name is searched without spaces or value, so the option is caught whatever
        // it is set to.
        for (const std::string& option : c.optionsAbsent)
            EXPECT_EQ(banner.find(option), std::string::npos) << option << " in " << banner;

        const std::string path = folder.Path("out.h264");
        CTestMediaTools::WriteFile(path, stream);
        // The format is named because a raw H.264 file has no container to tell it. An empty text
        // means the decoder had no complaint.
        EXPECT_EQ(CTestMediaTools::DecodeErrors(path, "h264"), "");
        const nlohmann::json streams = CTestMediaTools::Probe("-show_streams", path)["streams"];
        ASSERT_EQ(streams.size(), 1u);
        // "high" is the ceiling; without the 8x8 transform of the fast
        // preset, CABAC makes the stream Main.
        EXPECT_EQ(streams[0]["profile"], "Main");
        EXPECT_EQ(streams[0]["level"], 42);
        // For 1440x1080 shown at 16:9 the ratio is 16 x 1080 = 17280 over 9 x 1440 = 12960, which
        // reduces to 4:3.
        EXPECT_EQ(streams[0]["sample_aspect_ratio"], c.sar);
        const nlohmann::json frames =
            CTestMediaTools::Probe("-show_frames -show_entries frame=key_frame,pict_type", path)["frames"];
        ASSERT_EQ(frames.size(), static_cast<size_t>(kPictures));
        // GOP structure 0 makes each picture a key frame whatever the GOP length says, so the
        // configured 15 counts as 1 there.
        const int64_t interval = c.gopStructure == 0 ? 1 : c.gopLength;
        int bFrames = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            // ffprobe lists the pictures in output order, so with an interval of 30 the key frames
            // are at 0, 30, 60 and so on, even where B pictures change the coding order.
            EXPECT_EQ(frames[i]["key_frame"] == 1, i % interval == 0) << "picture " << i;
            bFrames += frames[i]["pict_type"] == "B" ? 1 : 0;
        }
        if (c.gopStructure == 2)
            EXPECT_GT(bFrames, 0);
        else
            EXPECT_EQ(bFrames, 0);
    }
}

TEST_F(KTAVVideoEncoderX264Test, APaddedStrideGivesTheSamePicturesAsAPackedOne)
{
    KTAVVideoEncoderConfiguration configuration;
    configuration.mWidth = 640;
    configuration.mHeight = 360;
    const Bytes packed = Encode(configuration, 30);
    output->Clear();
    // Each row of 640 bytes is followed by 64 bytes of padding. If the encoder took the width for
    // the stride, the rows would slip sideways and the sums below would differ.
    const Bytes padded = Encode(configuration, 30, 704);
    ASSERT_FALSE(packed.empty());

    // framemd5 prints one checksum line for each decoded picture, so the two streams are compared
    // by what a viewer would see and not by their bytes.
    const auto framemd5 = [this](const Bytes& stream, const std::string& name) {
        const std::string path = folder.Path(name);
        CTestMediaTools::WriteFile(path, stream);
        int status = 0;
        const std::string text = CTestMediaTools::Run("ffmpeg -v error -f h264 -i " + path + " -f framemd5 -", status);
        EXPECT_EQ(status, 0);
        // The sums without the header lines, which name the input.
        std::string sums;
        for (size_t start = 0; start < text.size();) {
            // A last line without a newline makes find return npos. The minimum cuts that to the
            // end of the text, and the next start then lies past it and ends the loop.
            const size_t end = std::min(text.find('\n', start), text.size());
            if (text[start] != '#')
                sums += text.substr(start, end - start) + "\n";
            start = end + 1;
        }
        return sums;
    };
    const std::string expected = framemd5(packed, "packed.h264");
    // Two failed decodes would both give an empty text and compare as equal, so the expected one
    // has to hold something.
    EXPECT_NE(expected, "");
    EXPECT_EQ(framemd5(padded, "padded.h264"), expected);
}

TEST_F(KTAVVideoEncoderX264Test, BadFramesAreRefusedAndNothingIsEncoded)
{
    auto encoder =
        std::make_shared<KTAVVideoEncoderX264>(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    CTestNV12Frames frames(1920, 1080, 60, 2);
    const auto frame = frames.Next();
    // The frame itself is good here, so the refusal comes from the missing Init alone. EncodeFrame
    // is called directly throughout this test, because the normal input path would refuse frames
    // of a unit that is not running.
    EXPECT_EQ(encoder->EncodeFrame(frame).GetCode(), KTAVResult::ErrNotInitialized);
    ASSERT_TRUE(encoder->Init().Succeeded());
    EXPECT_TRUE(encoder->ConnectOutputPin(0, output).Succeeded());
    EXPECT_EQ(encoder->EncodeFrame(nullptr).GetCode(), KTAVResult::ErrNullPointer);
    // A picture whose bytes do not fill its size.
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("NV12"), 0, 60.0);
    // 1920 x 1080 = 2073600 bytes cover the luma plane only. NV12 needs half as much again for
    // chroma, 3110400 bytes, and reading a whole picture would run past the end.
    auto shortFrame = KTAVVideoBuffer::GetVideoBuffer_RAM("short", format, 1920 * 1080, true);
    EXPECT_EQ(encoder->EncodeFrame(shortFrame).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_FALSE(encoder->IsInputFourCCSupported(1, KTAVMakeFourCC("YV12")));
    EXPECT_FALSE(encoder->IsInputFourCCSupported(2, KTAVMakeFourCC("NV12")));
    encoder->Deinit();
    // Counted after Deinit, so that a refused frame that had still reached the codec would show up
    // in the flush.
    EXPECT_EQ(output->Count(), 0u);
    // Closing again, or after the unit went, frees nothing twice.
    encoder->CloseEncoder(true);
    encoder->Deinit();
}

TEST_F(KTAVVideoEncoderX264Test, TestConfigurationReadsBackWhatTheCodecOpenedWith)
{
    KTAVVideoEncoderX264 encoder(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    KTAVVideoEncoderConfiguration requested;
    requested.mGOPStructure = 2;
    KTAVVideoEncoderConfiguration out;
    int64_t mask = 0;
    // No Init is needed for this call. The requested configuration goes in, and what the codec
    // settled on comes back in out with the changes as bits in mask.
    const KTAVResult result = encoder.TestConfiguration(requested, out, mask);
    // CBR always counts as changed.
    EXPECT_EQ(result.GetCode(), KTAVResult::OkButIncomplete);
    EXPECT_FALSE(out.mCBR);
    // 0x7F7 is 111 1111 0111 in binary: of the low eleven bits, only bit 3 is clear.
    EXPECT_EQ(mask, 0x7F7);
    EXPECT_EQ(out.mGOPStructure, 2);
    EXPECT_EQ(out.mBitrateBps, 20000000);
    EXPECT_EQ(out.mLevel, 42);
    EXPECT_EQ(out.mFramerateFps, 60.0);
}

TEST_F(KTAVVideoEncoderX264Test, ConstructionWritesItsDebugFileAndTheHookMakesIt)
{
    // The stream is a temporary, so the file is complete and closed at the end of this statement,
    // before the hook constructs the encoder that reads it.
    std::ofstream(data.OverridesFolder() + "/KTAVVideoEncoderX264.json") << R"({"dbgOnGpuConversionToYUV": true})";
    // The registration is for encoder type 1, the same number the selector asks for below, and it
    // has to stay in scope until the hook has made the unit.
    KTAVScopedUnitType x264 = KTAVScopedUnitType::VideoEncoder(
        1,
        [](const KTAVFilterCreationDescriptor& descriptor, uint8_t flag) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVVideoEncoderX264>(descriptor, flag));
        },
        KTAVUnitTypeRegistry::Tier::Platform);
    KTAVVideoEncoderSelector selector;
    selector.mEncoderType = 1;
    const auto unit = CreateVideoEncoderPlatformSpecific(selector, 0);
    auto encoder = std::dynamic_pointer_cast<KTAVVideoEncoderX264>(unit);
    ASSERT_TRUE(encoder);
    // The conversion is on only because of the override, so this also shows that a unit made
    // through the hook reads its file.
    EXPECT_TRUE(encoder->GetOnGPUConversionToNV12());
    EXPECT_EQ(encoder->GetFriendlyName(), "KTAVVideoEncoderX264");
    EXPECT_TRUE(NoxFile_Exists(data.DataFolder() + "/KTAVVideoEncoderX264.json"));
    EXPECT_EQ(encoder->GetStringProperty("Video Encoder Preferred FourCC"), "NV12");
    EXPECT_FALSE(encoder->GetBoolProperty(kKTAVPropVideoEncoderSupportsHEVC));

    EXPECT_EQ(encoder->GetCapabilityFlags(1), 0x10003330);
    // The platform's encoder list offers VideoToolbox only, never x264.
    EXPECT_TRUE(GetAvailableVideoEncodersPlatformSpecific().empty());
}

} // namespace
