/*
 * Supplies the fixture shared by the NDI sink tests. Its members and SetUp prepare the runtime,
 * the filter types and the scaler strategies; only then may MakeSink build a sink, because Init
 * needs them. Video and Audio put buffers straight on the two input pins, Picture, Block and
 * Filler build those buffers, and LastVideo and LastAudio read back what the runtime recorded. A
 * Running sink still holds back the first buffer of a new session, so most tests call
 * OpenStartGate before they count sends.
 */
#pragma once

// The NDI sink over the stand-in NDI runtime (reached through the real
// loader) and the real converter, scaler and mixer.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVApplicationFolders.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoBufferConverter.h"
#include "engine/processing/KTAVVideoMixer.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"
#include "engine/sinks/KTAVSinkNDI.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/KTAVTestColorBars.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

class KTAVSinkNDITest : public ::testing::Test {
protected:
    static std::string RuntimeFolder(const char* variant)
    {
        return std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/" + variant;
    }

    void SetUp() override
    {
        ASSERT_TRUE(mRuntime.IsOpen());
        // Names the folder mRuntime was opened from, so that what the sink sends shows up in
        // mRuntime's records. It has to be set before Init, which is when the runtime is loaded.
        setenv("NDI_RUNTIME_DIR_V3", RuntimeFolder("standin").c_str(), 1);
        unsetenv("PONTARO_NDI_SIM_OUTPUT");
        // Tests compare absolute counts, such as one video after one send, so each must start from
        // zero.
        mRuntime.Reset();
        // With no receiver the sink takes buffers and sends nothing, so one is the useful default.
        mRuntime.SetReceivers(1);
        SetApplicationNames("pontaro", "Pontaro", "Pontaro");
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        // InstallFactory hands back the factory it replaces; TearDown puts that one back.
        mPreviousStrategies = KTAVVideoScalerStrategy::InstallFactory(&KTAVVideoScalerStrategyFactory::Create);
    }

    void TearDown() override
    {
        // A test may never have made a sink, or may have called Deinit itself.
        if (mSink && mSink->IsInitialized())
            mSink->Deinit();
        mSink.reset();
        KTAVVideoScalerStrategy::InstallFactory(std::move(mPreviousStrategies));
    }

    // An initialised sink; Running when asked.
    void MakeSink(bool run = true)
    {
        mSink = std::make_shared<KTAVSinkNDI>(KTAVSinkCreationDescriptor{8, 0, false, true});
        ASSERT_EQ(mSink->Init().GetCode(), KTAVResult::Ok);
        if (run) {
            ASSERT_TRUE(mSink->SetUnitState(KTAVUnitStateRunning).Succeeded());
        }
    }

    // No pin object is passed: the index alone selects pictures (0) or sound (1). Calling the
    // entrance directly gives the test the sink's own result code.
    KTAVResult Video(const KTAVMediaBufferPtr& buffer) { return mSink->InputMediaBufferReceived(nullptr, 0, buffer); }
    KTAVResult Audio(const KTAVMediaBufferPtr& buffer) { return mSink->InputMediaBufferReceived(nullptr, 1, buffer); }

    static KTAVFourCC FourCC(const std::string& text)
    {
        // The first character goes into the lowest byte, so "NV12" becomes 0x3231564E. The step
        // through uint8_t keeps a negative char from spreading its sign bit over the higher bytes.
        // The text must have at least four characters.
        return static_cast<KTAVFourCC>(static_cast<uint8_t>(text[0])) |
               static_cast<KTAVFourCC>(static_cast<uint8_t>(text[1])) << 8 |
               static_cast<KTAVFourCC>(static_cast<uint8_t>(text[2])) << 16 |
               static_cast<KTAVFourCC>(static_cast<uint8_t>(text[3])) << 24;
    }

    // Colour bars (NV12, YUY2, UYVY or BGRA).
    static std::shared_ptr<KTAVVideoBuffer> Picture(const std::string& fourCC, int32_t width, int32_t height,
                                                    double rate = 60.0, int64_t timestampUs = 1000)
    {
        auto picture = KTAVTestColorBars(FourCC(fourCC), width, height);
        picture->GetVideoFormat()->mFrameRate = rate;
        picture->SetTimestamp(KTAVTimestamp(timestampUs));
        // Stays the same whatever rate is passed; the test that halves rates checks this exact
        // value on the caller's picture.
        picture->SetDuration(KTAVDuration(16683));
        return picture;
    }

    // frames of interleaved (or planar) float (or 16-bit) samples, sample i
    // of channel c valued c * 1000 + i (scaled to the 16-bit range's quarter
    // when 16-bit).
    static KTAVAudioBufferPtr Block(int64_t frames, uint32_t channels = 2, int64_t timestampUs = 1000,
                                    KTAVAudioSampleType type = KTAVAudioSampleTypeFloat, bool planar = false)
    {
        const KTAVAudioFormat format(48000, channels, type, 0, planar);
        std::vector<uint8_t> bytes;
        if (type == KTAVAudioSampleTypeFloat) {
            std::vector<float> samples(static_cast<size_t>(frames * channels));
            // With 960 frames, sample 2 of channel 1 lies at 1 * 960 + 2 = 962 when planar and at
            // 2 * 2 + 1 = 5 when interleaved. Its value is 1002 / 65536. Channels start 1000
            // apart, so blocks of up to 1000 frames hold no value twice and a swapped channel
            // shows.
            for (int64_t i = 0; i < frames; ++i)
                for (uint32_t c = 0; c < channels; ++c)
                    samples[planar ? c * frames + i : i * channels + c] = static_cast<float>(c * 1000 + i) / 65536.0f;
            bytes.assign(reinterpret_cast<uint8_t*>(samples.data()),
                         reinterpret_cast<uint8_t*>(samples.data() + samples.size()));
        } else {
            std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
            for (int64_t i = 0; i < frames; ++i)
                for (uint32_t c = 0; c < channels; ++c)
                    samples[i * channels + c] = static_cast<int16_t>((c * 1000 + i) % 8192);
            bytes.assign(reinterpret_cast<uint8_t*>(samples.data()),
                         reinterpret_cast<uint8_t*>(samples.data() + samples.size()));
        }
        auto block = KTAVAudioBuffer::GetAudioBuffer("tone", static_cast<int64_t>(bytes.size()), format, bytes.data(),
                                                     static_cast<int64_t>(bytes.size()));
        block->SetTimestamp(KTAVTimestamp(timestampUs));
        return block;
    }

    // A picture the video mixer repeats.
    static std::shared_ptr<KTAVVideoBuffer> Filler(int64_t timestampUs)
    {
        // Size and format are those of the ordinary pictures, so the repeated flag alone sets a
        // filler apart.
        auto filler = Picture("NV12", 64, 32, 60.0, timestampUs);
        filler->SetRepeated(true);
        return filler;
    }

    // Opens the start gate with one audio block and one picture.
    void OpenStartGate()
    {
        // The gate needs one buffer of each kind. The block comes first and is dropped; the
        // picture completes the pair and is sent. Afterwards the runtime has counted one video and
        // no audio, which is why later tests wait for a second video. The sink must be Running and
        // have a receiver.
        ASSERT_EQ(Audio(Block(960)).GetCode(), KTAVResult::OkNoDataChanged);
        ASSERT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::Ok);
    }

    ndisim_video_record LastVideo() const
    {
        // The index is the count minus one, so at least one picture must have been sent.
        ndisim_video_record record{};
        EXPECT_TRUE(mRuntime.Video(mRuntime.Counts().videos - 1, &record));
        return record;
    }

    ndisim_audio_record LastAudio() const
    {
        ndisim_audio_record record{};
        EXPECT_TRUE(mRuntime.Audio(mRuntime.Counts().audios - 1, &record));
        return record;
    }

    static std::vector<uint8_t> Bytes(const KTAVMediaBufferPtr& buffer)
    {
        // The lock fills this in only if it can offer the buffer as RAM; otherwise the result is
        // empty. The bytes are copied into the vector while the lock is still held.
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        if (!ram)
            return {};
        return std::vector<uint8_t>(ram->GetData(), ram->GetData() + ram->GetSize());
    }

    // Declared first and so destroyed last: the variables return to their old values only after
    // the sink, the filter types and the runtime are gone.
    CTestSavedEnvironment mEnvironment{"NDI_RUNTIME_DIR_V3", "PONTARO_NDI_SIM_OUTPUT"};
    NDIRuntimeTesting mRuntime{RuntimeFolder("standin")};
    // The sink's three child units are a converter, a scaler and a mixer; these members let the
    // manager make the real classes for filter types 3, 2 and 4.
    KTAVScopedUnitType mConverter{KTAVScopedUnitType::Filter(3, [](const KTAVFilterCreationDescriptor& d) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVVideoBufferConverter>(d));
    })};
    KTAVScopedUnitType mScaler{KTAVScopedUnitType::Filter(2, [](const KTAVFilterCreationDescriptor& d) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVVideoScaler>(d));
    })};
    KTAVScopedUnitType mMixer{KTAVScopedUnitType::Filter(4, [](const KTAVFilterCreationDescriptor& d) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVVideoMixer>(d));
    })};
    // Declared after the runtime and the filter types, so even without TearDown it would be
    // destroyed before them.
    std::shared_ptr<KTAVSinkNDI> mSink;

private:
    KTAVVideoScalerStrategy::Factory mPreviousStrategies;
};
