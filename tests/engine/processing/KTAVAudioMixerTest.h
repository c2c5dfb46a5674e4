#pragma once

// The PCM audio mixer initialised and Running, with sources and sinks the
// engine manager knows (routes name registered units only).

#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVAudioMixerPCM.h"
#include "tests/engine/processing/KTAVAudioTestBlocks.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/KTAVUnitHarness.h"

#include <string>
#include <vector>

class KTAVAudioMixerTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        ASSERT_EQ(mMixer.Init().GetCode(), KTAVResult::Ok);
        ASSERT_TRUE(mMixer.Run().Succeeded());
    }

    // A unit registered with the engine manager; its object ID.
    std::string Known(const std::string& name)
    {
        auto unit = std::make_shared<KTAVTestFilter>(name);
        mUnits.push_back(unit);
        KTAVManager::GetInstance()->RegisterUnit(unit);
        return unit->GetObjectID();
    }
    static std::vector<KTAVSourceDescriptor> Descriptors(const std::vector<std::string>& ids)
    {
        std::vector<KTAVSourceDescriptor> list;
        for (const auto& id : ids) {
            KTAVSourceDescriptor descriptor;
            descriptor.mID = id;
            list.push_back(descriptor);
        }
        return list;
    }
    KTAVResult Route(const std::vector<std::string>& sources, const std::string& base, const std::string& sink,
                     bool keep = false)
    {
        return mMixer->RouteSourcesToSink(Descriptors(sources), base, sink, keep);
    }
    KTAVResult Write(const std::string& source, const KTAVAudioBufferPtr& block)
    {
        const int input = mMixer->FindInputBySourceID(source);
        return input < 0 ? KTAVResult(KTAVResult::ErrNotFound) : mMixer.Write(input, block);
    }
    // The next block of the sink's output due at time.
    KTAVResult Pull(const std::string& sink, KTAVAudioBufferPtr* block, int64_t timeUs = 0,
                    int64_t durationUs = 20000)
    {
        return mMixer->PullAudioBuffer(KTAVTimestamp(timeUs), block, KTAVDuration(durationUs),
                                       mMixer->FindOutputBySinkID(sink));
    }

    KTAVUnitHarness<KTAVAudioMixerPCM> mMixer{KTAVFilterCreationDescriptor{8, false}};
    std::vector<KTAVUnitPtr> mUnits;
};
