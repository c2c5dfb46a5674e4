/*
 * Tests how a video encoder is chosen, from correcting a selector against the GPUs and listed
 * encoders to storing the result in the engine settings and the settings file.
 * ResolveVideoEncoderSelection works on a selector in place, while SelectVideoEncoder does the
 * whole step for a pipeline and saves only a changed choice. Other tests look up the encoder units
 * of a recording, read the active configuration and compare signal descriptions. GPUs, listed
 * encoders and settings are shared through the manager, so a test sets them before it selects.
 */
#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/pipelines/KTAVPipelineEncoderSelection.h"
#include "portable-core/files/NoxFile.h"
#include "tests/engine/pipelines/KTAVPipelineTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

namespace {

// Stands for "no particular GPU" in a selector. A signed ID of -1, as in Encoder(5, -1) below,
// becomes this same value when converted to uint64_t.
constexpr uint64_t kNoGPU = UINT64_MAX;

KTAVVideoEncoderDescriptor Encoder(int32_t type, int64_t gpuID)
{
    KTAVVideoEncoderDescriptor encoder;
    encoder.mEncoderType = type;
    encoder.mGPUID = gpuID;
    return encoder;
}

KTAVVideoEncoderSelector Selector(int32_t type, bool automatic, uint64_t gpuID)
{
    KTAVVideoEncoderSelector selector;
    selector.mEncoderType = type;
    selector.mAutomatic = automatic;
    selector.mGPUID = gpuID;
    return selector;
}

// A capture source that reports the path of its device.
class DevicePathSource : public KTAVSource {
public:
    // Hands its own property list to the base class, so the device path can be read as a property
    // by code that knows only KTAVSource.
    DevicePathSource(KTAVSourceCreationDescriptor descriptor, std::string path)
        : KTAVSource("Device Source", DevicePathSource::GetPropertyList(), descriptor, 1), mPath(std::move(path))
    {
    }
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return false; }
    double GetVideoFramerate() const override { return 60.0; }
    KTCSizeInteger GetVideoSize() const override { return {1920, 1080}; }
    std::string GetDevicePath() const { return mPath; }

    static const KVCMap* GetPropertyList()
    {
        // Built on first use and then shared by all instances. It extends the base list, so the
        // properties of KTAVSource stay available beside the read-only path.
        static const KVCMap* map = KVCMapBuilder<DevicePathSource>(KTAVSource::GetPropertyList())
                                       .String(kKTAVPropDevicePath, KVCPropertyAccessReadOnly, nullptr,
                                               &DevicePathSource::GetDevicePath)
                                       .Build();
        return map;
    }

private:
    const std::string mPath;
};

class KTAVPipelineEncoderSelectionTest : public KTAVPipelineTest {
protected:
    // Two fixed GPUs: an Intel one (ID 0) and an AMD one (ID its registry ID).
    void UseIntelAndAMD()
    {
        UseSoftwareGPU({{"Intel GPU", 0x100000101, false, "IntelAccelerator", true},
                        {"AMD GPU", kAMDGPUID, false, "AMDRadeonX6000MTLDriver", true}});
    }

    // The "videoEncoder" record of the saved "Settings.json", read as plain JSON.
    nlohmann::json SavedVideoEncoder() const
    {
        // Reads the file again on each call, so it shows what is on disk and not what the manager
        // holds in memory. If the file or the record is missing, the JSON library throws and the
        // test fails.
        std::ifstream file(SettingsPath());
        return nlohmann::json::parse(file).at("videoEncoder");
    }

    // Takes a copy of the current settings and replaces only the encoder selection, so the other
    // settings go back as they were.
    void SetSelectedEncoder(const KTAVVideoEncoderSelector& selector)
    {
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.videoEncoder = selector;
        mManager->SetEngineSettings(settings, false, false);
    }

    static constexpr uint64_t kAMDGPUID = 0x100000102;
};

TEST_F(KTAVPipelineEncoderSelectionTest, ResolutionKeepsWhatTheMachineCanServe)
{
    struct Case {
        const char* what;
        bool withAMD;
        std::vector<KTAVVideoEncoderDescriptor> encoders;
        KTAVVideoEncoderSelector in;
        KTAVVideoEncoderSelector out;
    };
    // With no encoder listed, the vendor encoder of the GPU is taken (type 2, GPU 0) and the
    // automatic flag is kept. With a list, a missing type gives way to the first entry and
    // automatic turns on: type 1 against an encoder 6 on GPU 7 becomes 6, true, 7. A listed type
    // stays as it is, even with GPU 4 where the list says 7. Type 3 also needs an AMD GPU to stay.
    // If the first entry has type 0, the vendor encoder follows, with automatic already on.
    const Case cases[] = {
        {"no encoder: the pipeline GPU's vendor encoder", false, {}, Selector(0, false, kNoGPU),
         Selector(2, false, 0)},
        {"no encoder, automatic kept", false, {}, Selector(6, true, 5), Selector(2, true, 0)},
        {"missing type: the first listed", false, {Encoder(6, 7)}, Selector(1, false, kNoGPU), Selector(6, true, 7)},
        {"listed type stands", false, {Encoder(6, 7)}, Selector(6, false, 4), Selector(6, false, 4)},
        {"AMD without an AMD GPU", false, {Encoder(6, 7), Encoder(3, 9)}, Selector(3, false, kNoGPU),
         Selector(6, true, 7)},
        {"AMD with an AMD GPU", true, {Encoder(6, 7), Encoder(3, 9)}, Selector(3, false, kNoGPU),
         Selector(3, false, kNoGPU)},
        {"first listed of type 0", false, {Encoder(0, 7)}, Selector(1, false, kNoGPU), Selector(2, true, 0)},
    };
    for (const Case& c : cases) {
        // The GPUs are set again for each case, so an AMD GPU does not carry over into the next
        // one.
        if (c.withAMD)
            UseIntelAndAMD();
        else
            UseSoftwareGPU();
        KTAVManagerTesting::SetAvailableVideoEncoders(c.encoders);
        KTAVVideoEncoderSelector selector = c.in;
        // The code is OkNoDataChanged even where the selector was altered, for example from type 0
        // to 2. To learn whether the choice changed, a caller has to compare the selectors.
        EXPECT_EQ(ResolveVideoEncoderSelection(selector, GPU()).GetCode(), KTAVResult::OkNoDataChanged) << c.what;
        EXPECT_EQ(selector, c.out) << c.what << ": " << selector.ToString();
    }
}

// The GPU is checked before anything is written, so type, automatic flag and GPU ID all survive
// the error.
TEST_F(KTAVPipelineEncoderSelectionTest, ResolutionWithoutGPULeavesTheSelector)
{
    KTAVVideoEncoderSelector selector = Selector(3, true, 9);
    EXPECT_EQ(ResolveVideoEncoderSelection(selector, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(selector, Selector(3, true, 9));
}

// The GPU passed in decides, not the first one in the machine: the AMD GPU gives type 3 and its
// own ID, although the Intel GPU is listed before it.
TEST_F(KTAVPipelineEncoderSelectionTest, ResolutionOnAnAMDGPUChoosesItsEncoder)
{
    UseIntelAndAMD();
    KTAVVideoEncoderSelector selector = Selector(0, false, kNoGPU);
    // Confirms that the lookup finds the GPU, since a null one would fail with ErrNullPointer for
    // a different reason.
    ASSERT_TRUE(GPU(kAMDGPUID));
    EXPECT_TRUE(ResolveVideoEncoderSelection(selector, GPU(kAMDGPUID)).Succeeded());
    EXPECT_EQ(selector, Selector(3, false, kAMDGPUID));
}

// On the software GPU, with no encoder class registered, a preview
// pipeline's initialisation chooses the GPU's vendor encoder and saves it.
TEST_F(KTAVPipelineEncoderSelectionTest, PreviewInitialisationSavesTheChoice)
{
    UseSoftwareGPU();
    auto pipeline = MakePipeline();
    ASSERT_EQ(pipeline->InitPipeline(true).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mManager->GetEngineSettings().videoEncoder, Selector(2, false, 0));
    const nlohmann::json saved = SavedVideoEncoder();
    EXPECT_EQ(saved.at("encoderType"), 2);
    EXPECT_EQ(saved.at("encoderGpuId"), 0);
    EXPECT_EQ(saved.at("encoderAutomatic"), false);

    // Choosing again changes nothing, so nothing is written.
    ASSERT_TRUE(NoxFile_Delete(SettingsPath()));
    // The file was deleted just above, so finding it again afterwards would show that an unchanged
    // choice had been written.
    EXPECT_EQ(SelectVideoEncoder(pipeline).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_FALSE(NoxFile_Exists(SettingsPath()));
    pipeline->Deinit();
}

TEST_F(KTAVPipelineEncoderSelectionTest, MissingEncoderIsReplacedByTheFirstListedOne)
{
    UseSoftwareGPU();
    KTAVManagerTesting::SetAvailableVideoEncoders({Encoder(6, 0)});
    SetSelectedEncoder(Selector(3, false, kNoGPU));
    auto pipeline = MakePipeline();
    // Type 3 is not listed, so the entry with type 6 replaces it and automatic turns on. Ok, in
    // contrast to OkNoDataChanged, means that the engine settings took a new choice, which must
    // then be in the file too.
    EXPECT_EQ(SelectVideoEncoder(pipeline).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mManager->GetEngineSettings().videoEncoder, Selector(6, true, 0));
    const nlohmann::json saved = SavedVideoEncoder();
    EXPECT_EQ(saved.at("encoderType"), 6);
    EXPECT_EQ(saved.at("encoderAutomatic"), true);
}

// No GPU is set up in this test, so the selection has to stop before it touches either the
// settings in memory or the file.
TEST_F(KTAVPipelineEncoderSelectionTest, WithoutGPUNothingIsChosenOrSaved)
{
    const KTAVVideoEncoderSelector before = mManager->GetEngineSettings().videoEncoder;
    auto pipeline = MakePipeline();
    EXPECT_EQ(SelectVideoEncoder(pipeline).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mManager->GetEngineSettings().videoEncoder, before);
    EXPECT_FALSE(NoxFile_Exists(SettingsPath()));
}

// A main source on one of the maker's devices with an encoder of its own
// asks for that encoder (type 5), whatever the settings select.
TEST_F(KTAVPipelineEncoderSelectionTest, DeviceWithItsOwnEncoderAsksForIt)
{
    UseSoftwareGPU();
    // Type 6 is listed as well, so a source that does not ask for the device encoder keeps its
    // selected type and is not moved to another one.
    KTAVManagerTesting::SetAvailableVideoEncoders({Encoder(6, 0), Encoder(5, -1)});
    char path[128];
    struct Case {
        int32_t sourceType;
        int productID;
        int32_t expectedType;
    };
    // Product IDs are decimal here and hexadecimal in the path: 117 is 0075, 104 is 0068 and 118
    // is 0076. Only source type 9 with one of the first two asks for type 5; product 118 and
    // source type 11 keep type 6.
    const Case cases[] = {{9, 117, 5}, {9, 104, 5}, {9, 118, 6}, {11, 117, 6}};
    for (const Case& c : cases) {
        // Set again in each round, because the round before may have left type 5 in the engine
        // settings.
        SetSelectedEncoder(Selector(6, false, 0));
        snprintf(path, sizeof(path), "\\\\?\\usb#vid_%04x&pid_%04x&mi_00#7&1a2b", kKTAVMakerUSBVendorID, c.productID);
        // Copied out of the buffer, which the next round overwrites; the callback below captures
        // its own copy of the string.
        const std::string devicePath = path;
        auto scoped = KTAVScopedUnitType::Source(c.sourceType, [devicePath](KTAVSourceCreationDescriptor descriptor) {
            return std::shared_ptr<KTAVSource>(std::make_shared<DevicePathSource>(descriptor, devicePath));
        });
        auto pipeline = MakePipeline();
        KTAVUnitPtr source;
        ASSERT_TRUE(mManager->CreateSource({c.sourceType, 1}, source, pipeline, false).Succeeded());
        // Makes sure the manager sees this source and its path. Without this check, a wrong
        // encoder type below could also mean that the main source was not found.
        ASSERT_EQ(mManager->GetMainSourceDescriptor(pipeline->GetObjectID()).mDevicePath, devicePath);
        EXPECT_TRUE(SelectVideoEncoder(pipeline).Succeeded());
        const KTAVVideoEncoderSelector chosen = mManager->GetEngineSettings().videoEncoder;
        EXPECT_EQ(chosen.mEncoderType, c.expectedType) << c.sourceType << " " << c.productID;
        if (c.expectedType == 5) {
            EXPECT_FALSE(chosen.mAutomatic);
            EXPECT_EQ(chosen.mGPUID, kNoGPU);
        }
        mManager->ReleaseUnit(source);
        source->Deinit();
    }
}

// A video encoder belongs to a recording only if its owner, its lookup name and the active encoder
// type all match; for the AAC encoder, owner and name are checked here. Two near misses are
// created first: a video encoder with the right ID but another owner, and an AAC encoder with the
// right owner but another ID.
TEST_F(KTAVPipelineEncoderSelectionTest, RecordingEncodersAreFoundByOwnerTypeAndID)
{
    auto encoders = KTAVScopedUnitType::VideoEncoder(
        6, [](const KTAVFilterCreationDescriptor& descriptor, uint8_t flag) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestVideoEncoder>(descriptor, 6, flag));
        },
        KTAVScopedUnitType::Tier::Platform);
    auto aac = KTAVScopedUnitType::RecordingFilter(7);
    auto pipeline = MakePipeline();
    auto other = MakePipeline();
    // Set by hand because this pipeline is never initialised; the lookup considers only video
    // encoders of the active type.
    pipeline->SetActiveEncoderType(6);
    // Creates a unit through the manager and gives it the recording ID as its lookup name. A
    // failed creation is reported and returns null instead of stopping the test.
    auto make = [&](bool video, const KTAVUnitPtr& owner, const std::string& id) {
        KTAVUnitPtr unit;
        const KTAVResult result = video ? mManager->CreateVideoEncoder(Selector(6, false, 0), unit, owner, false, 0)
                                        : mManager->CreateFilter({7, false}, unit, owner, false);
        EXPECT_TRUE(result.Succeeded());
        if (unit)
            unit->SetLookupName(id);
        return unit;
    };

    KTAVUnitPtr videoOut;
    KTAVUnitPtr aacOut;
    EXPECT_FALSE(FindRecordingEncoders(pipeline, "REC", &videoOut, &aacOut));
    make(true, other, "REC");
    make(false, pipeline, "OTHER");
    EXPECT_FALSE(FindRecordingEncoders(pipeline, "REC", &videoOut, &aacOut));

    KTAVUnitPtr recordingAAC = make(false, pipeline, "REC");
    // One matching encoder is enough for success, so a caller must still check each pointer: here
    // the video one stays null.
    EXPECT_TRUE(FindRecordingEncoders(pipeline, "REC", &videoOut, &aacOut));
    EXPECT_FALSE(videoOut);
    EXPECT_EQ(aacOut, recordingAAC);

    KTAVUnitPtr recordingVideo = make(true, pipeline, "REC");
    EXPECT_TRUE(FindRecordingEncoders(pipeline, "REC", &videoOut, nullptr));
    EXPECT_EQ(videoOut, recordingVideo);
    // Encoders of another type than the active one are not the recording's.
    pipeline->SetActiveEncoderType(1);
    KTAVUnitPtr none;
    // The AAC encoder of "REC" still exists, so the pointer and not the return value tells whether
    // the video encoder was passed over.
    FindRecordingEncoders(pipeline, "REC", &none, nullptr);
    EXPECT_FALSE(none);
}

// Writing 640 into the returned configuration must not reach the pipeline, which still reports
// 1920. The values read are the initial ones: nothing has been computed yet, so the state is still
// dirty.
TEST_F(KTAVPipelineEncoderSelectionTest, ActiveConfigurationIsACopy)
{
    auto pipeline = MakePipeline();
    KTAVVideoEncoderConfiguration configuration = GetActiveVideoEncoderConfiguration(pipeline);
    EXPECT_EQ(configuration.mWidth, 1920);
    EXPECT_EQ(configuration.mBitrateBps, 20000000);
    configuration.mWidth = 640;
    EXPECT_EQ(GetActiveVideoEncoderConfiguration(pipeline).mWidth, 1920);
    EXPECT_TRUE(pipeline->GetEncoderState().mDirty);
}

TEST(KTAVSourceSignalInfo, EqualOnlyWhenEveryFieldIsAndTheRateIsANumber)
{
    KTAVSourceSignalInfo empty;
    // An unset rate is -1 and not NaN, which is what lets two empty descriptions compare equal.
    EXPECT_EQ(empty.mFrameRate, -1.0);
    EXPECT_EQ(empty, KTAVSourceSignalInfo());
    KTAVSourceSignalInfo signal{"ID", 1920, 1080, 59.94, true};
    EXPECT_EQ(signal, (KTAVSourceSignalInfo{"ID", 1920, 1080, 59.94, true}));
    // Each of these checks changes one field: the flag, the height by a single line, and the ID
    // only in its letter case.
    EXPECT_NE(signal, (KTAVSourceSignalInfo{"ID", 1920, 1080, 59.94, false}));
    EXPECT_NE(signal, (KTAVSourceSignalInfo{"ID", 1920, 1081, 59.94, true}));
    EXPECT_NE(signal, (KTAVSourceSignalInfo{"id", 1920, 1080, 59.94, true}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KTAVSourceSignalInfo undefined{"ID", 1920, 1080, nan, true};
    // NaN is unequal even to itself, so this object differs from itself. Code that compares
    // descriptions to detect a new signal will see a change each time while the rate is NaN.
    EXPECT_NE(undefined, undefined);
}

} // namespace
