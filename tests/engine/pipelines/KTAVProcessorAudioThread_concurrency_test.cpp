/*
 * Runs a processor's audio thread against scripted sources and push log sinks, then checks what
 * was pulled, mixed and pushed. The tests share one order: Start leaves the pipeline Paused,
 * sources, sinks and routes are added, Run lets the ticks begin, and the test waits for a number
 * of calls or a state. Most then call Deinit before reading the logs, so that the counts they
 * compare are final. Times are in microseconds unless a name says otherwise, and lower bounds are
 * used for wall-clock times because a thread may wake late.
 */
#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/processing/KTAVAudioMixerPCM.h"
#include "tests/engine/pipelines/KTAVProcessorThreadTest.h"
#include "tests/support/KTAVTestAudioMixer.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

constexpr int64_t kBlock = 20000;
// Silent blocks are told from source audio by this buffer name alone.
const std::string kSilence = "_GetSilentBuffer";

// The first sample of a float block.
float ReadFirstSample(const KTAVAudioBufferPtr& block)
{
    // The lock fills in the storage, and the sample is copied out while the lock is still held. A
    // block that cannot be locked or is shorter than one float yields -1.
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferReadLock lock(block, &storage);
    if (!lock.IsLocked() || !storage || storage->GetSize() < static_cast<int64_t>(sizeof(float)))
        return -1.0f;
    float sample = 0.0f;
    std::memcpy(&sample, storage->GetData(), sizeof(sample));
    return sample;
}

class KTAVProcessorAudioThreadTest : public KTAVProcessorThreadTest {
protected:
    std::shared_ptr<KTAVTestAudioMixer> AudioMixer()
    {
        return std::dynamic_pointer_cast<KTAVTestAudioMixer>(mProcessor->GetAudioMixer());
    }
    // Both ends must be registered with the engine manager: AddSink does this for sinks,
    // AddRegisteredSource for sources. The order of the sources decides their mixer inputs, and an
    // empty list is a valid route.
    void Route(const std::vector<KTAVUnitPtr>& sources, const KTAVUnitPtr& sink)
    {
        std::vector<KTAVSourceDescriptor> descriptors;
        for (const auto& source : sources)
            descriptors.push_back(DescriptorOf(source));
        // A fatal assertion in a helper leaves only the helper, so the calling test goes on after
        // a failed route.
        ASSERT_TRUE(mProcessor->RouteAudioSources(descriptors, "", sink->GetObjectID()).Succeeded());
    }
    // A source the engine manager knows, so that it can be routed.
    std::shared_ptr<KTAVScriptedSource> AddRegisteredSource(const std::string& name, int32_t usageType = 1)
    {
        auto source = AddSource(name, false, true, usageType);
        mManager->RegisterUnit(source);
        return source;
    }
};

TEST_F(KTAVProcessorAudioThreadTest, WithoutSourceARoutedSinkGetsOneSilentBlockOfItsOwnPerTick)
{
    Start();
    auto sink = AddSink("NDI", false, true);
    Route({}, sink);
    Run();
    ASSERT_TRUE(sink->WaitForAudio(10));
    mPipeline->Deinit();

    const auto pushes = sink->AudioPushes();
    EXPECT_EQ(pushes.front().timestampUs, mProcessor->GetStartTime().GetMicroseconds());
    std::set<const KTAVMediaBuffer*> objects;
    for (size_t i = 0; i < pushes.size(); ++i) {
        SCOPED_TRACE(i);
        auto block = std::dynamic_pointer_cast<KTAVAudioBuffer>(pushes[i].buffer);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->GetName(), kSilence);
        // 960 frames of 2 channels at 4 bytes a float make 7680 bytes; the sample count takes in
        // both channels, hence 1920.
        EXPECT_EQ(block->GetDataSize(), 7680);
        EXPECT_EQ(block->GetSampleCount(), 960 * 2);
        EXPECT_EQ(pushes[i].durationUs, kBlock);
        // AddSink gives the sink a probe of the processor's audio due time. Equality here means
        // the push comes before the due time moves on to the next tick.
        EXPECT_EQ(pushes[i].dueUs, pushes[i].timestampUs);
        // Each block keeps the time stamp it was pushed with.
        EXPECT_EQ(block->GetTimestamp().GetMicroseconds(), pushes[i].timestampUs);
        if (i > 0) {
            EXPECT_EQ(pushes[i].timestampUs - pushes[i - 1].timestampUs, kBlock);
        }
        objects.insert(block.get());
    }
    // The logged pushes keep their buffers alive, so no address can be reused and a smaller set
    // would mean that one object was pushed twice.
    EXPECT_EQ(objects.size(), pushes.size());
}

TEST_F(KTAVProcessorAudioThreadTest, AnUnroutedSinkGetsSilenceNotTheAudioOfAnotherOutput)
{
    Start();
    auto source = AddRegisteredSource("S");
    auto routed = AddSink("routed", false, true);
    auto unrouted = AddSink("unrouted", false, true);
    Route({source}, routed);
    Run();
    // Each sink has its own push log, so both are waited for; otherwise one of the loops below
    // could run over an empty log.
    ASSERT_TRUE(unrouted->WaitForAudio(6));
    ASSERT_TRUE(routed->WaitForAudio(6));
    mPipeline->Deinit();

    for (const auto& push : routed->AudioPushes())
        EXPECT_EQ(push.buffer->GetName(), "test audio");
    for (const auto& push : unrouted->AudioPushes())
        EXPECT_EQ(push.buffer->GetName(), kSilence);
    // The first mixer message passes: the missing route is reported.
    EXPECT_GT(mProcessor->GetMixerLogThrottle().GetCount(), 0);
}

TEST_F(KTAVProcessorAudioThreadTest, ARoutedSourceFeedsItsMixerInputOnlyAndAnUnroutedOneLosesItsBlocks)
{
    Start();
    // These three are known to the manager but not added to the processor. They take mixer inputs
    // 0 to 2, which puts the routed source at input 3 although it is the first source of the
    // processor. An input chosen by the processor's own source order would show up as 0.
    std::vector<KTAVUnitPtr> others;
    for (int i = 0; i < 3; ++i) {
        auto other = std::make_shared<KTAVTestSource>("other " + std::to_string(i));
        mManager->RegisterUnit(other);
        others.push_back(other);
    }
    auto routedSource = AddRegisteredSource("routed source");
    auto unroutedSource = AddRegisteredSource("unrouted source");
    auto sink = AddSink("sink", false, true);
    others.push_back(routedSource);
    Route(others, sink);
    auto mixer = AudioMixer();
    ASSERT_EQ(mixer->FindInputBySourceID(routedSource->GetObjectID()), 3);
    Run();
    // The wait is on the unrouted source: it is pulled like the other one, and only its blocks go
    // nowhere.
    ASSERT_TRUE(unroutedSource->WaitForCalls(CallKind::PullAudio, 6));
    mPipeline->Deinit();

    const auto deliveries = mixer->Received().Deliveries();
    ASSERT_FALSE(deliveries.empty());
    for (const auto& delivery : deliveries)
        EXPECT_EQ(delivery.pinIndex, 3);
    // At most one delivery for each pull of the routed source. Blocks of the unrouted source sent
    // to input 3 would pass the index check but push the count above this limit.
    EXPECT_LE(deliveries.size(), routedSource->Calls(CallKind::PullAudio).size());
}

TEST_F(KTAVProcessorAudioThreadTest, TwoSourcesMixedForOneSinkReachItOnceATickWithTheTicksStamp)
{
    // The PCM audio mixer itself, in place of the stand-in.
    KTAVScopedUnitType mixerType = KTAVScopedUnitType::Filter(8, [](const KTAVFilterCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVAudioMixerPCM>(descriptor));
    });
    // The unit type is replaced before Start, since the processor already has its mixer when Start
    // returns.
    Start();
    ASSERT_TRUE(std::dynamic_pointer_cast<KTAVAudioMixerPCM>(mProcessor->GetAudioMixer()));
    auto first = AddRegisteredSource("first");
    auto second = AddRegisteredSource("second");
    auto sink = AddSink("sink", false, true);
    Route({first, second}, sink);
    Run();
    ASSERT_TRUE(sink->WaitForAudio(8));
    mPipeline->Deinit();

    // Each tick the sink gets that tick's mix of both blocks, and no block
    // twice: the mixed block is queued once however many inputs feed it.
    const auto pushes = sink->AudioPushes();
    const KTAVAudioBufferPtr single = KTAVMakeTestAudioBlock(0, kBlock);
    // Adding two equal floats is exact, so the comparison below needs no tolerance, while a mix of
    // one source would give half this value. Failed reads cannot match either: here -1 becomes -2,
    // but a mixed block would read -1.
    const float twice = 2.0f * ReadFirstSample(single);
    std::set<const KTAVMediaBuffer*> objects;
    for (size_t i = 0; i < pushes.size(); ++i) {
        SCOPED_TRACE(i);
        auto block = std::dynamic_pointer_cast<KTAVAudioBuffer>(pushes[i].buffer);
        ASSERT_TRUE(block);
        EXPECT_NE(block->GetName(), kSilence);
        EXPECT_EQ(pushes[i].timestampUs, pushes[i].dueUs);
        EXPECT_EQ(ReadFirstSample(block), twice);
        objects.insert(block.get());
    }
    EXPECT_EQ(objects.size(), pushes.size());
}

TEST_F(KTAVProcessorAudioThreadTest, EveryTwentyFifthFailedPullFiresTheDropoutHookAndRearmsTheCountdown)
{
    Start();
    auto source = AddSource("S", false, true);
    // Set before Run, so every pull fails from the first and the number of pulls equals the number
    // of failures.
    source->SetAudioPullResult(KTAVResult::ErrNoData);
    Run();
    ASSERT_TRUE(TestWaitUntil([&] { return source->GetDropoutCount() >= 1; }));
    EXPECT_GE(source->Calls(CallKind::PullAudio).size(), 25u);
    mPipeline->Deinit();

    const auto failed = static_cast<int64_t>(source->Calls(CallKind::PullAudio).size());
    // With 27 failed pulls the hook has fired 27 / 25 = 1 time and the countdown stands at 25 - 2
    // = 23. After exactly 50 it has fired twice and is back at 25, not at 0.
    EXPECT_EQ(source->GetDropoutCount(), failed / 25);
    EXPECT_EQ(source->GetAudioDropoutCounter(), 25 - failed % 25);
    EXPECT_GT(mProcessor->GetSourceLogThrottle().GetCount(), 0);
}

TEST_F(KTAVProcessorAudioThreadTest, APlaybackPipelineWithAPausedSourceSleepsOneBlockAndStillPushesSilence)
{
    Start(KTAVPipelineTypePlayback);
    const int64_t delayUs = mProcessor->GetDelayMsec() * 1000;
    auto source = AddSource("player", false, true);
    // A source that refuses the request is not pulled in that tick.
    source->SetAudioRequestResult(KTAVResult::ErrInvalidState);
    auto sink = AddSink("renderer", false, true);
    Run();
    ASSERT_TRUE(sink->WaitForAudio(5));
    mPipeline->Deinit();

    EXPECT_TRUE(source->Calls(CallKind::PullAudio).empty());
    const auto pushes = sink->AudioPushes();
    for (size_t i = 0; i < pushes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pushes[i].buffer->GetName(), kSilence);
        // With no source accepting, the tick waits for its deadline and then one block more, so a
        // block stamped 0 leaves no earlier than the delay plus 20000.
        EXPECT_GE(pushes[i].nowUs, pushes[i].timestampUs + delayUs + kBlock);
        if (i > 0) {
            EXPECT_EQ(pushes[i].timestampUs - pushes[i - 1].timestampUs, kBlock);
        }
    }
}

TEST_F(KTAVProcessorAudioThreadTest, PullsWaitForTheDeadlineAndANewBlockSizeChangesStepsAndSilence)
{
    Start();
    auto source = AddSource("S", false, true);
    auto sink = AddSink("sink", false, true);
    Run();
    ASSERT_TRUE(source->WaitForCalls(CallKind::PullAudio, 4));
    mProcessor->SetIntProperty(kKTAVPropAudioBufferSizeMs, 50);
    // The delay grows with the block, from 40 ms to 70 ms.
    ASSERT_EQ(mProcessor->GetDelayMsec(), 70);
    ASSERT_TRUE(TestWaitUntil([&] {
        size_t longBlocks = 0;
        for (const auto& push : sink->AudioPushes())
            longBlocks += push.durationUs == 50000 ? 1 : 0;
        return longBlocks >= 3;
    }));
    mPipeline->Deinit();

    const auto pulls = source->Calls(CallKind::PullAudio);
    int64_t previousDuration = kBlock;
    for (size_t i = 0; i < pulls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pulls[i].pinIndex, -1);
        EXPECT_GE(pulls[i].nowUs, pulls[i].dueUs + 40000);
        if (i > 0) {
            // A tick moves the due time on by its own length, not by that of the next one. Lengths
            // of 20000, 20000, 50000 and 50000 give due times 0, 20000, 40000 and 90000.
            EXPECT_EQ(pulls[i].dueUs - pulls[i - 1].dueUs, pulls[i - 1].durationUs);
            // Every tick after the first long one waits out the longer delay.
            if (pulls[i].durationUs == 50000 && previousDuration == 50000) {
                EXPECT_GE(pulls[i].nowUs, pulls[i].dueUs + 70000);
            }
        }
        previousDuration = pulls[i].durationUs;
    }
    // The unrouted sink's silence follows the block size: silence of the old
    // length would leave a gap in its sound on every tick.
    for (const auto& push : sink->AudioPushes()) {
        auto block = std::dynamic_pointer_cast<KTAVAudioBuffer>(push.buffer);
        // At the same sample rate 50 ms hold 2400 frames, and 2400 * 2 * 4 = 19200 bytes.
        EXPECT_EQ(block->GetDataSize(), push.durationUs == 50000 ? 19200 : 7680);
    }
}

TEST_F(KTAVProcessorAudioThreadTest, SilenceThatCannotBeMadeIsSkippedAndMadeInALaterTick)
{
    Start();
    auto sink = AddSink("sink", false, true);
    Run();
    ASSERT_TRUE(sink->WaitForAudio(2));
    // Without memory no silence of the new length can be made.
    std::shared_ptr<KTAVMemoryPoolRAM> pool = mManager->GetMemoryPoolRAM();
    // The pool goes before the block size changes; in the other order a tick in between could
    // still make silence of the new length. The local pointer keeps the pool for its return.
    mManager->SetMemoryPoolRAM(nullptr);
    mProcessor->SetIntProperty(kKTAVPropAudioBufferSizeMs, 30);
    const int64_t changedAt = mProcessor->GetAudioDueTime().GetMicroseconds();
    // The due time has to advance by 120000 with no silence to push, which shows that the ticks go
    // on.
    ASSERT_TRUE(TestWaitUntil([&] { return mProcessor->GetAudioDueTime().GetMicroseconds() >= changedAt + 4 * 30000; }));
    for (const auto& push : sink->AudioPushes())
        EXPECT_NE(push.durationUs, 30000);
    mManager->SetMemoryPoolRAM(pool);
    // The log cannot be empty here, as two pushes were waited for at the start.
    ASSERT_TRUE(TestWaitUntil([&] { return sink->AudioPushes().back().durationUs == 30000; }));
    mPipeline->Deinit();
}

TEST_F(KTAVProcessorAudioThreadTest, DriftIsReportedFromTheTwelfthTickWithBothStatistics)
{
    Start();
    auto reference = AddSource("reference", false, true, 1);
    auto other = AddSource("other", false, true, 2);
    for (const auto& source : {reference, other}) {
        ASSERT_TRUE(source->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
        ASSERT_TRUE(source->CreateAudioLevelmeter().Succeeded());
    }
    // Holds the audio thread inside its twelfth request, so the count of 0 is read with eleven
    // ticks done and cannot change meanwhile. The hold is set before Run so that the twelfth
    // request cannot slip past it.
    reference->HoldCall(CallKind::RequestAudio, 12);
    Run();
    ASSERT_TRUE(reference->WaitUntilHeld());
    EXPECT_EQ(mProcessor->GetDriftLogThrottle().GetCount(), 0);
    reference->ReleaseHold();
    ASSERT_TRUE(TestWaitUntil([&] { return mProcessor->GetDriftLogThrottle().GetCount() >= 1; }));
    mPipeline->Deinit();
    for (const auto& source : {reference, other})
        source->Deinit();
}

} // namespace
