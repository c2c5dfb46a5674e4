/*
 * Checks the mixer's path from written blocks to pulled mixes, along with its routing tables,
 * meters and refusals. Most tests register source and sink IDs with the manager, route them, write
 * blocks by source and pull by sink. The base input's block opens a mix, other inputs are added to
 * it until it is pulled, and a pull hands it out once. Two tests drive a single mixer node
 * directly, because the mixer reports success for blocks that its node refuses.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/engine/processing/KTAVAudioMixerTest.h"
#include "tests/engine/processing/KTAVLogCapture.h"
#include "tests/support/KTAVTestMediaBuffer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// No route is set here: Init alone must connect input 0 to output 0.
TEST_F(KTAVAudioMixerTest, AfterInitInputZeroReachesOutputZeroAsAFloatCopy)
{
    const auto block = MakeFloatBlock({0.25f, -0.5f, 0.125f, 1.0f}, 2, 5000000, 20000);
    ASSERT_EQ(mMixer.Write(0, block).GetCode(), KTAVResult::Ok);

    KTAVAudioBufferPtr mixed;
    ASSERT_EQ(mMixer->PullAudioBuffer(KTAVTimestamp(5000000), &mixed, KTAVDuration(20000), 0).GetCode(),
              KTAVResult::Ok);
    ASSERT_TRUE(mixed);
    // The mix must be a buffer of its own. Adding further inputs to the written block would change
    // samples that its sender may still hold.
    EXPECT_NE(mixed, block);
    EXPECT_EQ(ReadFloats(mixed), ReadFloats(block));
    EXPECT_EQ(mixed->GetTimestamp().GetMicroseconds(), 5000000);
    EXPECT_EQ(mixed->GetDuration().GetMicroseconds(), 20000);
    EXPECT_EQ(mixed->GetAudioFormat()->GetSampleType(), KTAVAudioSampleTypeFloat);
    // Pulled once: the queue is empty afterwards.
    EXPECT_EQ(mMixer->PullAudioBuffer(KTAVTimestamp(5000000), &mixed, KTAVDuration(20000), -1).GetCode(),
              KTAVResult::ErrNoData);
}

// The only source is also the base, so each write opens a block and the pull right after it
// empties the queue again.
TEST_F(KTAVAudioMixerTest, OneRoutedSourceGivesOneBlockPerWriteWithItsStamp)
{
    const std::string source = Known("source");
    const std::string sink = Known("sink");
    ASSERT_EQ(Route({source}, source, sink).GetCode(), KTAVResult::Ok);
    const int output = mMixer->FindOutputBySinkID(sink);
    ASSERT_GE(output, 0);
    // GetBaseInput takes an output index and returns an input index, so it is compared with the
    // slot found for the source.
    EXPECT_EQ(mMixer->GetBaseInput(output), mMixer->FindInputBySourceID(source));

    for (int64_t tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        const int64_t time = 1000000 + tick * 20000;
        ASSERT_TRUE(Write(source, MakeConstantBlock(0.5f, 960, 2, time)).Succeeded());
        KTAVAudioBufferPtr mixed;
        ASSERT_EQ(Pull(sink, &mixed, time).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(mixed->GetTimestamp().GetMicroseconds(), time);
        // The count covers all channels: 960 frames times 2.
        EXPECT_EQ(mixed->GetSampleCount(), 1920);
        EXPECT_EQ(Pull(sink, &mixed, time).GetCode(), KTAVResult::ErrNoData);
    }
}

// Gains come from the configuration text: every record the text lists.
std::string GainsText(const std::string& base, double baseGain, const std::string& other, double otherGain)
{
    // nlohmann turns each list of string-keyed pairs into an object and the outer list into an
    // array. Only inputGain0 is given, so inputGain1 is read as 0.0.
    nlohmann::json root;
    root["inputChannels"] = {{{"inputSourceID", base}, {"inputGain0", baseGain}},
                             {{"inputSourceID", other}, {"inputGain0", otherGain}}};
    return root.dump();
}

// Worked through for the rows: 0.5 * 0.5 + 0.125 = 0.375 for a base gain of 0.5, and 0.5 + 0.125 *
// 2.0 = 0.75 for a gain of 2.0 on the other input. A base gain of 2.0 still gives 0.5 + 0.125 =
// 0.625. All values are exact in float.
TEST_F(KTAVAudioMixerTest, BaseGainBelowOneScalesAndMixedInGainAppliesAsIs)
{
    const struct {
        double baseGain;
        double otherGain;
        float expected; // base 0.5 plus other 0.125
    } cases[] = {
        {1.0, 1.0, 0.625f},
        {0.5, 1.0, 0.375f},
        {2.0, 1.0, 0.625f}, // a base gain of 1.0 or more leaves the base block unscaled
        {1.0, 2.0, 0.75f},
        {1.0, 0.0, 0.5f},
    };
    const std::string base = Known("base");
    const std::string other = Known("other");
    const std::string sink = Known("sink");
    ASSERT_EQ(Route({base, other}, base, sink).GetCode(), KTAVResult::Ok);
    // Inputs are given in the order listed: records 0 and 1.
    ASSERT_EQ(mMixer->FindInputBySourceID(base), 0);
    // The text is matched by array position, so the gains reach the intended inputs only while
    // base is record 0 and other is record 1.
    ASSERT_EQ(mMixer->FindInputBySourceID(other), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baseGain << " " << c.otherGain);
        mMixer->SetJsonProperty(kKTAVPropAudioMixerChannelConfig, GainsText(base, c.baseGain, other, c.otherGain));
        // The base goes first because its block opens the mix; a block of the other input written
        // before it would be dropped.
        ASSERT_TRUE(Write(base, MakeConstantBlock(0.5f)).Succeeded());
        ASSERT_TRUE(Write(other, MakeConstantBlock(0.125f)).Succeeded());
        KTAVAudioBufferPtr mixed;
        ASSERT_EQ(Pull(sink, &mixed).GetCode(), KTAVResult::Ok);
        const auto samples = ReadFloats(mixed);
        ASSERT_EQ(samples.size(), 1920u);
        EXPECT_EQ(samples.front(), c.expected);
        // The last sample belongs to the second channel. It matches although inputGain1 is 0.0
        // here, so inputGain0 scales both channels.
        EXPECT_EQ(samples.back(), c.expected);
        // Each mixed block reaches the output once, however many inputs feed it.
        EXPECT_EQ(Pull(sink, &mixed).GetCode(), KTAVResult::ErrNoData);
    }
}

// The processor's audio tick: every source's block written to its input,
// then for the sink a request (dropping blocks that ended before the last
// tick) and one pull, all at the tick's time.
TEST_F(KTAVAudioMixerTest, InTheProcessorsTickTwoRoutedInputsGiveEachTickItsOwnMixOnce)
{
    const std::string base = Known("base");
    const std::string other = Known("other");
    const std::string sink = Known("sink");
    ASSERT_TRUE(Route({base, other}, base, sink).Succeeded());
    const int output = mMixer->FindOutputBySinkID(sink);
    KTAVAudioBufferPtr previous;
    for (int64_t tick = 0; tick < 8; ++tick) {
        SCOPED_TRACE(tick);
        const int64_t time = 1000000 + tick * 20000;
        ASSERT_TRUE(Write(base, MakeConstantBlock(0.5f, 960, 2, time)).Succeeded());
        ASSERT_TRUE(Write(other, MakeConstantBlock(0.25f, 960, 2, time)).Succeeded());
        // The request comes between the writes and the pull, at the same time stamp. It must not
        // drop the block that was just mixed for this tick.
        ASSERT_TRUE(mMixer->RequestAudioFrame(KTAVTimestamp(time), KTAVDuration(20000), output).Succeeded());
        KTAVAudioBufferPtr mixed;
        ASSERT_EQ(Pull(sink, &mixed, time).GetCode(), KTAVResult::Ok);
        // The tick's own block, holding both inputs, never one handed out
        // before: queued for each input, the first two blocks came twice
        // and every later one two ticks late.
        EXPECT_EQ(mixed->GetTimestamp().GetMicroseconds(), time);
        EXPECT_EQ(ReadFloats(mixed).front(), 0.75f);
        EXPECT_NE(mixed, previous);
        // Keeping the block alive stops its address from being reused, so the pointer comparison
        // in the next round is meaningful. In the first round previous is null and the comparison
        // holds trivially.
        previous = mixed;
    }
    // The last tick was at 1000000 + 7 * 20000 = 1140000. A pull at 2000000 would find any block
    // left over, so ErrNoData shows that the queue is empty.
    KTAVAudioBufferPtr none;
    EXPECT_EQ(Pull(sink, &none, 2000000).GetCode(), KTAVResult::ErrNoData);
}

TEST_F(KTAVAudioMixerTest, WritingTheConfigurationKeepsRoutingAndIDs)
{
    const std::string source = Known("source");
    const std::string sink = Known("sink");
    ASSERT_TRUE(Route({source}, source, sink).Succeeded());
    // Null channels are valid text that sets every record to zeros and empty IDs. The slots and
    // routes must not be taken from those records.
    mMixer->SetJsonProperty(kKTAVPropAudioMixerChannelConfig, R"({"inputChannels": null})");
    EXPECT_EQ(mMixer->FindInputBySourceID(source), 0);
    EXPECT_EQ(mMixer->GetRoutedSources(sink).size(), 1u);
    // Gain 0.0 from the text silences the input.
    ASSERT_TRUE(Write(source, MakeConstantBlock(0.5f)).Succeeded());
    KTAVAudioBufferPtr mixed;
    ASSERT_TRUE(Pull(sink, &mixed).Succeeded());
    EXPECT_EQ(ReadFloats(mixed).front(), 0.0f);
    // Damaged text changes nothing and throws nothing.
    EXPECT_NO_THROW(mMixer->SetJsonProperty(kKTAVPropAudioMixerChannelConfig, "{"));
}

TEST_F(KTAVAudioMixerTest, AMixedInBlockOfAnotherSizeIsLeftOutWithAMessage)
{
    // Has to exist before the writes, since the message is produced while they run.
    KTAVLogCapture log;
    const std::string base = Known("base");
    const std::string other = Known("other");
    const std::string sink = Known("sink");
    ASSERT_TRUE(Route({base, other}, base, sink).Succeeded());
    // The base block sets the size the others must match: 1920 samples in 2 channels. The
    // 480-frame block has 960 samples, and the mono block has 960 samples in 1 channel, so both
    // are left out. The result is 0.5 + 0.125 = 0.625. The single message describes the first
    // mismatch, 1920/960 samples with 2/2 channels.
    ASSERT_TRUE(Write(base, MakeConstantBlock(0.5f, 960)).Succeeded());
    ASSERT_TRUE(Write(other, MakeConstantBlock(0.25f, 480)).Succeeded());
    ASSERT_TRUE(Write(other, MakeConstantBlock(0.25f, 960, 1)).Succeeded());
    // Another rate with the same counts is mixed.
    ASSERT_TRUE(Write(other, MakeFloatBlock(std::vector<float>(1920, 0.125f), 2, 0, 20000, 44100)).Succeeded());
    KTAVAudioBufferPtr mixed;
    ASSERT_TRUE(Pull(sink, &mixed).Succeeded());
    EXPECT_EQ(ReadFloats(mixed).front(), 0.625f);
    // One message per node and two minutes.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Input buffer doesn't match to mixer buffer -> mix/src: "
                                                       "1920/960 samples, mix/src: 2/2 channels"});
}

// Sets up the memory pool without a mixer, so that each result of AddInput can be checked
// directly.
class KTAVAudioMixerNodeTest : public ::testing::Test {
protected:
    void SetUp() override { KTAVManager::GetInstance()->CreateMemoryPoolRAM(); }
};

TEST_F(KTAVAudioMixerNodeTest, MismatchedBlocksGiveInvalidFormatAndNonBaseBlocksNeedAnOpenBlock)
{
    KTAVLogCapture log;
    KTAVAudioMixerNode node;
    // Starts as true so that the first check proves AddInput clears the flag even when it fails.
    bool opened = true;
    // A block of input 1 before any base block opens the node with input 1
    // as its base; with input 0 as base first, input 1 finds nothing open.
    node.SetBaseInput(0);
    EXPECT_EQ(node.AddInput(MakeConstantBlock(0.5f), 1, 1.0, &opened).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_FALSE(opened);
    // Input 0 is the base, so its block opens the mix. The size checks below need this open block
    // to compare with.
    EXPECT_EQ(node.AddInput(MakeConstantBlock(0.5f), 0, 1.0, &opened).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(opened);
    EXPECT_EQ(node.AddInput(MakeConstantBlock(0.5f, 480), 1, 1.0, &opened).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_EQ(node.AddInput(MakeConstantBlock(0.5f, 960, 1), 2, 1.0).GetCode(), KTAVResult::ErrInvalidFormat);
    // The open block survived the two refused ones. The flag is true for a block that opens a mix
    // and false for one added to it, which lets a caller queue each mix just once.
    EXPECT_EQ(node.AddInput(MakeConstantBlock(0.5f), 1, 1.0, &opened).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_FALSE(opened);
    // Inputs run from 0 to 7, so 8 is the first index out of range.
    EXPECT_EQ(node.AddInput(MakeConstantBlock(0.5f), 8, 1.0).GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(node.AddInput(nullptr, 0, 1.0).GetCode(), KTAVResult::ErrNullPointer);
    // Two blocks did not match, but the node reports only the first.
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(KTAVAudioMixerNodeTest, ANodeWithoutBaseTakesTheFirstInputThatReachesIt)
{
    KTAVAudioMixerNode node;
    EXPECT_EQ(node.GetBaseInput(), -1);
    // With no base set, input 3 becomes the base by being the first to deliver a block.
    EXPECT_TRUE(node.AddInput(MakeConstantBlock(0.5f), 3, 1.0).Succeeded());
    EXPECT_EQ(node.GetBaseInput(), 3);
    // An index out of range is ignored, and asking for it gives false.
    node.SetInputRouted(9, true);
    EXPECT_FALSE(node.IsInputRouted(9));
    node.SetInputRouted(2, true);
    // Reset drops the base, the routes and the open block together; the three checks below cover
    // one each.
    node.Reset();
    EXPECT_EQ(node.GetBaseInput(), -1);
    EXPECT_FALSE(node.IsInputRouted(2));
    EXPECT_FALSE(node.GetMixBuffer());
}

TEST_F(KTAVAudioMixerTest, NonBaseBlocksBeforeTheFirstBaseBlockOrAfterThePullAreDropped)
{
    const std::string base = Known("base");
    const std::string other = Known("other");
    const std::string sink = Known("sink");
    ASSERT_TRUE(Route({base, other}, base, sink).Succeeded());
    // The write succeeds although the block goes nowhere: no base block has opened a mix yet. The
    // pull below shows that nothing was queued.
    ASSERT_TRUE(Write(other, MakeConstantBlock(0.25f)).Succeeded());
    KTAVAudioBufferPtr mixed;
    EXPECT_EQ(Pull(sink, &mixed).GetCode(), KTAVResult::ErrNoData);

    // The base opens a new block with 0.5 alone. The earlier 0.25 was not kept, otherwise the mix
    // would read 0.75.
    ASSERT_TRUE(Write(base, MakeConstantBlock(0.5f)).Succeeded());
    ASSERT_TRUE(Pull(sink, &mixed).Succeeded());
    // The block the sink now holds is never written again.
    ASSERT_TRUE(Write(other, MakeConstantBlock(0.25f)).Succeeded());
    EXPECT_EQ(ReadFloats(mixed).front(), 0.5f);
    EXPECT_EQ(Pull(sink, &mixed).GetCode(), KTAVResult::ErrNoData);
}

// The order of the writes decides, not the order of the list: second is listed last but delivers
// first and so becomes the base.
TEST_F(KTAVAudioMixerTest, ABaseSourceOutsideTheListLeavesTheFirstBlockToChooseTheBase)
{
    const std::string first = Known("first");
    const std::string second = Known("second");
    const std::string sink = Known("sink");
    ASSERT_TRUE(Route({first, second}, "not listed", sink).Succeeded());
    const int output = mMixer->FindOutputBySinkID(sink);
    EXPECT_EQ(mMixer->GetBaseInput(output), -1);
    ASSERT_TRUE(Write(second, MakeConstantBlock(0.5f)).Succeeded());
    EXPECT_EQ(mMixer->GetBaseInput(output), mMixer->FindInputBySourceID(second));
}

TEST_F(KTAVAudioMixerTest, RoutingNamesOnlyUnitsTheManagerKnowsAndHasEightSlots)
{
    const std::string source = Known("source");
    const std::string sink = Known("sink");
    EXPECT_EQ(Route({source}, source, "unknown sink").GetCode(), KTAVResult::ErrNotFound);
    // One unknown source refuses the whole routing. The known source listed before it gets no
    // input either, as the next check shows.
    EXPECT_EQ(Route({source, "unknown source"}, source, sink).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(mMixer->FindInputBySourceID(source), -1);

    // "sink" holds output 0 since the second routing.
    for (int k = 1; k < 8; ++k)
        ASSERT_EQ(Route({source}, source, Known("sink " + std::to_string(k)), true).GetCode(), KTAVResult::Ok);
    // With sink and the seven sinks from the loop all eight outputs are taken, so the search for
    // an empty ID finds no slot.
    EXPECT_EQ(mMixer->FindOutputBySinkID(""), -1);
    // ErrInsufficientMemory stands for running out of output slots here.
    EXPECT_EQ(Route({source}, source, Known("ninth sink"), true).GetCode(), KTAVResult::ErrInsufficientMemory);
}

// A free slot holds an empty ID, so looking up the empty string returns the lowest free index. One
// routing takes slot 0 in both tables and moves both answers to 1.
TEST_F(KTAVAudioMixerTest, AnEmptyIDFindsTheFirstFreeSlot)
{
    EXPECT_EQ(mMixer->FindOutputBySinkID(""), 0);
    EXPECT_EQ(mMixer->FindInputBySourceID(""), 0);
    ASSERT_TRUE(Route({Known("source")}, "", Known("sink")).Succeeded());
    EXPECT_EQ(mMixer->FindOutputBySinkID(""), 1);
    EXPECT_EQ(mMixer->FindInputBySourceID(""), 1);
}

TEST_F(KTAVAudioMixerTest, RoutedSourcesAreListedInInputOrderAndAGoneSinkIsFreed)
{
    const std::string a = Known("a");
    const std::string b = Known("b");
    // Registered last on purpose: mUnits.back() below must be the sink when it is released.
    const std::string sink = Known("sink");
    // Input slots follow the order of the list, so b gets input 0. Naming a as the base does not
    // move it to the front.
    ASSERT_TRUE(Route({b, a}, a, sink).Succeeded());
    const auto routed = mMixer->GetRoutedSources(sink);
    ASSERT_EQ(routed.size(), 2u);
    EXPECT_EQ(routed[0].mID, b);
    EXPECT_EQ(routed[1].mID, a);
    EXPECT_TRUE(mMixer->GetRoutedSources("no such sink").empty());

    // A sink the manager no longer knows loses its output at the next routing.
    KTAVManager::GetInstance()->ReleaseUnit(mUnits.back());
    // The release alone does not clear the output. The cleanup happens during a later routing,
    // even one for a different sink.
    ASSERT_TRUE(Route({a}, a, Known("other sink"), true).Succeeded());
    EXPECT_EQ(mMixer->FindOutputBySinkID(sink), -1);
}

TEST_F(KTAVAudioMixerTest, ConfigurationRecordsTheRoutingAndPrunesGoneSinks)
{
    const std::string a = Known("a");
    const std::string b = Known("b");
    const std::string sink = Known("sink");
    // Source a takes input 0 and is the base, so the first element must carry the base flag and
    // the second must not.
    ASSERT_TRUE(Route({a, b}, a, sink).Succeeded());
    const auto text = nlohmann::json::parse(mMixer->GetJsonProperty(kKTAVPropAudioMixerChannelConfig));
    const auto& channels = text.at("inputChannels");
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].at("inputSourceID"), a);
    EXPECT_EQ(channels[0].at("outputSinkID0"), sink);
    EXPECT_EQ(channels[0].at("isBaseTrack"), true);
    EXPECT_EQ(channels[1].at("isBaseTrack"), false);
    EXPECT_EQ(channels[1].at("vuDecreaseValue"), 48.0);
    // No block has been written yet, so the meter still reads its floor.
    EXPECT_EQ(channels[1].at("vuLevel0"), -144.0);
}

TEST_F(KTAVAudioMixerTest, AReadingAboveOneDecibelResetsTheInputsMeter)
{
    const std::string source = Known("source");
    ASSERT_TRUE(Route({source}, source, Known("sink")).Succeeded());
    // 20 * log10(1.5) is about 3.52 dB, which is above the limit of one decibel.
    ASSERT_TRUE(Write(source, MakeConstantBlock(1.5f)).Succeeded());
    const auto text = nlohmann::json::parse(mMixer->GetJsonProperty(kKTAVPropAudioMixerChannelConfig));
    EXPECT_NEAR(text["inputChannels"][0].at("vuLevel0").get<double>(), 3.52, 0.01);
    // Both channels carry 1.5, yet channel 1 reads the floor. Reading channel 0 went over the
    // limit and reset the input's whole meter before channel 1 was read. The order of the two
    // readings therefore matters.
    EXPECT_EQ(text["inputChannels"][0].at("vuLevel1").get<double>(), -144.0);

    ASSERT_TRUE(Write(source, MakeConstantBlock(1.0f)).Succeeded());
    EXPECT_NEAR(mMixer->GetInputVULevel(0, 1), 0.0, 1e-6);
    // A channel or an input out of range reads 0.0, the same number as a full-scale signal, so the
    // value alone does not reveal a wrong index.
    EXPECT_EQ(mMixer->GetInputVULevel(0, 2), 0.0);
    EXPECT_EQ(mMixer->GetInputVULevel(8, 0), 0.0);
}

TEST_F(KTAVAudioMixerTest, RecordZerosFallRateGoesToEveryMeterAndZeroLeavesThem)
{
    const std::string a = Known("a");
    const std::string b = Known("b");
    ASSERT_TRUE(Route({a, b}, a, Known("sink")).Succeeded());
    // Reads the rates back through the property, so each check shows what the mixer reports after
    // the write and not the text that was passed in.
    auto fallRates = [this] {
        const auto text = nlohmann::json::parse(mMixer->GetJsonProperty(kKTAVPropAudioMixerChannelConfig));
        return std::make_pair(text["inputChannels"][0].at("vuDecreaseValue").get<double>(),
                              text["inputChannels"][1].at("vuDecreaseValue").get<double>());
    };
    // Record 0 gives no rate and is read as 0.0, so the meters stay at 48.0. The 60 in record 1
    // has no effect.
    mMixer->SetJsonProperty(kKTAVPropAudioMixerChannelConfig,
                            R"({"inputChannels": [{"inputSourceID": "x"}, {"inputSourceID": "y", "vuDecreaseValue": 60}]})");
    EXPECT_EQ(fallRates(), std::make_pair(48.0, 48.0));
    mMixer->SetJsonProperty(kKTAVPropAudioMixerChannelConfig,
                            R"({"inputChannels": [{"inputSourceID": "x", "vuDecreaseValue": 20},
                                                   {"inputSourceID": "y", "vuDecreaseValue": 60}]})");
    // The 20 of record 0 goes to both meters, and the 60 of record 1 is ignored again.
    EXPECT_EQ(fallRates(), std::make_pair(20.0, 20.0));
}

TEST_F(KTAVAudioMixerTest, RefusalsByStateKindAndFormat)
{
    EXPECT_EQ(mMixer->InputMediaBufferReceived(nullptr, 0, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    // A buffer of another kind gives the same code as a null buffer.
    EXPECT_EQ(mMixer->InputMediaBufferReceived(nullptr, 0, KTAVTestMediaBuffer::Make(1)).GetCode(),
              KTAVResult::ErrNullPointer);
    // Unlike the level meter, the mixer takes no 16-bit samples: they have to be converted before
    // they are written.
    EXPECT_EQ(mMixer->InputMediaBufferReceived(nullptr, 0, MakeInt16Block({1, 2, 3, 4})).GetCode(),
              KTAVResult::ErrInvalidFormat);
    KTAVAudioBufferPtr none;
    EXPECT_EQ(Pull("", &none).GetCode(), KTAVResult::ErrNoData);

    EXPECT_EQ(mMixer->RequestVideoFrame(KTAVTimestamp(0), 0).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(mMixer->PullVideoFrame(KTAVTimestamp(0), nullptr, 0).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(mMixer->PullAudioFrame(KTAVTimestamp(0), &none, 960, 0).GetCode(), KTAVResult::ErrNotImplemented);
    // Outputs also run from 0 to 7. An index past the end gives ErrNullPointer, not
    // ErrInvalidParameter as the node does for an input.
    EXPECT_EQ(mMixer->PullAudioBuffer(KTAVTimestamp(0), &none, KTAVDuration(20000), 8).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_EQ(mMixer->RequestAudioFrame(KTAVTimestamp(0), KTAVDuration(20000), 8).GetCode(),
              KTAVResult::ErrNullPointer);

    // Paused is still initialized, so writes and requests fail with ErrInvalidState here and with
    // ErrNotInitialized after Deinit below.
    ASSERT_TRUE(mMixer.Pause().Succeeded());
    EXPECT_EQ(mMixer->InputMediaBufferReceived(nullptr, 0, MakeConstantBlock(0.5f)).GetCode(),
              KTAVResult::ErrInvalidState);
    EXPECT_EQ(mMixer->RequestAudioFrame(KTAVTimestamp(0), KTAVDuration(20000), 0).GetCode(),
              KTAVResult::ErrInvalidState);
    // Pulls need Init only.
    EXPECT_EQ(mMixer->PullAudioBuffer(KTAVTimestamp(0), &none, KTAVDuration(20000), 0).GetCode(),
              KTAVResult::ErrNoData);

    mMixer.Deinit();
    EXPECT_EQ(mMixer->InputMediaBufferReceived(nullptr, 0, MakeConstantBlock(0.5f)).GetCode(),
              KTAVResult::ErrNotInitialized);
    EXPECT_EQ(mMixer->PullAudioBuffer(KTAVTimestamp(0), &none, KTAVDuration(20000), 0).GetCode(),
              KTAVResult::ErrNotInitialized);
    EXPECT_EQ(mMixer->RequestAudioFrame(KTAVTimestamp(0), KTAVDuration(20000), 0).GetCode(),
              KTAVResult::ErrNotInitialized);
    // The state is checked ahead of the arguments, so empty ones give ErrNotInitialized and not
    // ErrNotFound.
    EXPECT_EQ(Route({}, "", "").GetCode(), KTAVResult::ErrNotInitialized);
}

TEST_F(KTAVAudioMixerTest, APullWantsADueBlockOfTheRequestedDurationAndRequestsDropOldOnes)
{
    // The block starts at 100000 and ends at 120000. The request at 160000 reaches back one
    // duration, to 140000, and the block ended before that.
    ASSERT_TRUE(mMixer.Write(0, MakeConstantBlock(0.5f, 960, 2, 100000)).Succeeded());
    KTAVAudioBufferPtr mixed;
    // One microsecond before its stamp the block is not due yet.
    EXPECT_EQ(mMixer->PullAudioBuffer(KTAVTimestamp(99999), &mixed, KTAVDuration(20000), 0).GetCode(),
              KTAVResult::ErrNoData);
    // The block is due, but it lasts 20000 and the pull asks for 10000. Blocks are not split.
    EXPECT_EQ(mMixer->PullAudioBuffer(KTAVTimestamp(100000), &mixed, KTAVDuration(10000), 0).GetCode(),
              KTAVResult::ErrInsufficientMemory);
    // Ends at 120000: dropped for a request at 160000 of 20000.
    EXPECT_TRUE(mMixer->RequestAudioFrame(KTAVTimestamp(160000), KTAVDuration(20000), -1).Succeeded());
    // This time is well past the stamp, so the block would be due if the request had left it in
    // the queue.
    EXPECT_EQ(mMixer->PullAudioBuffer(KTAVTimestamp(200000), &mixed, KTAVDuration(20000), 0).GetCode(),
              KTAVResult::ErrNoData);
}

// Routes are kept by slot number and survive, while the IDs that name the slots do not. Sources
// and sinks must be routed again before they can be found by ID.
TEST_F(KTAVAudioMixerTest, DeinitAndInitKeepTheRoutesButEmptyTheIDTables)
{
    const std::string source = Known("source");
    const std::string sink = Known("sink");
    ASSERT_TRUE(Route({source}, source, sink).Succeeded());
    mMixer.Deinit();
    ASSERT_TRUE(mMixer.Init().Succeeded());
    EXPECT_EQ(mMixer->FindInputBySourceID(source), -1);
    EXPECT_EQ(mMixer->FindOutputBySinkID(sink), -1);
    EXPECT_EQ(mMixer->GetBaseInput(0), 0);
    // Init ends in the paused state, so Run is needed before blocks are accepted.
    EXPECT_EQ(mMixer->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mMixer->GetFilterType(), 8);
}

TEST_F(KTAVAudioMixerTest, GainsStartAtTheLiveCommentarySettingAndDumpChangesNothing)
{
    const auto text = mMixer->GetJsonProperty(kKTAVPropAudioMixerChannelConfig);
    // No input has a source ID yet, and a table without used inputs is written as null. A source
    // has to be routed before the gains can be seen in the text.
    EXPECT_EQ(text, "null");
    const std::string source = Known("source");
    ASSERT_TRUE(Route({source}, source, Known("sink")).Succeeded());
    mMixer->ExecuteCommand("(Cmd) Dump Mixer Routing");
    const auto after = nlohmann::json::parse(mMixer->GetJsonProperty(kKTAVPropAudioMixerChannelConfig));
    EXPECT_EQ(after["inputChannels"][0].at("inputGain0"), 1.0);
    EXPECT_EQ(after["inputChannels"][0].at("inputGain1"), 1.0);
    // The source still holds its slot after the dump, so the command left the ID table alone as
    // well as the gains.
    EXPECT_EQ(mMixer->FindInputBySourceID(source), 0);
}

} // namespace
