/*
 * Checks the buffer for encoded data: how it is made, how it holds codec configuration bytes, and
 * what Clone and CopyMediaInfo carry over. Ownership of the configuration hangs on the size passed
 * to SetCodecConfig: with a size the bytes are copied, with a pointer and size 0 the buffer just
 * refers to the caller's memory. A clone follows the same split. The payload is read back through
 * a read lock on the RAM storage.
 */
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/manager/KTAVManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

class KTAVCompressedDataTest : public ::testing::Test {
protected:
    // Runs before each test on the shared manager, so the pool call is repeated within one run.
    void SetUp() override { KTAVManager::GetInstance()->CreateMemoryPoolRAM(); }

    // The bytes are copied out while the read lock is held, so the result stays valid after the
    // lock is gone. The buffer must have RAM storage.
    static std::vector<uint8_t> Bytes(const KTAVMediaBufferPtr& buffer)
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        return std::vector<uint8_t>(ram->GetData(), ram->GetData() + ram->GetSize());
    }
};

TEST_F(KTAVCompressedDataTest, GetDataBuffer)
{
    // A size of 0 gives no buffer at all.
    EXPECT_FALSE(KTAVCompressedData::GetDataBuffer("enc", 0, nullptr));
    std::vector<uint8_t> bytes(100);
    // Values 0 to 99 are all different, so shifted or missing bytes would show.
    std::iota(bytes.begin(), bytes.end(), 0);
    auto buffer = KTAVCompressedData::GetDataBuffer("enc", 100, bytes.data());
    ASSERT_TRUE(buffer);
    EXPECT_EQ(Bytes(buffer), bytes);
    EXPECT_EQ(buffer->GetCodecType(), KTAVCompressedData::CodecTypeNone);
    EXPECT_EQ(buffer->GetCodecConfigData(), nullptr);
    EXPECT_EQ(buffer->GetCodecConfigSize(), 0u);
}

TEST_F(KTAVCompressedDataTest, CodecConfigWithASizeIsAnOwnedCopy)
{
    auto buffer = KTAVCompressedData::GetDataBuffer("enc", 16, nullptr);
    std::vector<uint8_t> config(32, 0x42);
    ASSERT_TRUE(buffer->SetCodecConfig(KTAVCompressedData::CodecTypeHEVC, config.data(), 32).Succeeded());
    // Changing the caller's bytes after the call must not reach the buffer, which still reads 0x42
    // below.
    config[0] = 0;
    ASSERT_NE(buffer->GetCodecConfigData(), nullptr);
    EXPECT_NE(buffer->GetCodecConfigData(), config.data());
    EXPECT_EQ(buffer->GetCodecConfigData()[0], 0x42);
    EXPECT_EQ(buffer->GetCodecConfigSize(), 32u);
    EXPECT_EQ(buffer->GetCodecType(), KTAVCompressedData::CodecTypeHEVC);

    // A null pointer with size 0 sets the type and drops the earlier copy.
    ASSERT_TRUE(buffer->SetCodecConfig(KTAVCompressedData::CodecTypeH264, nullptr, 0).Succeeded());
    EXPECT_EQ(buffer->GetCodecType(), KTAVCompressedData::CodecTypeH264);
    EXPECT_EQ(buffer->GetCodecConfigData(), nullptr);
    EXPECT_EQ(buffer->GetCodecConfigSize(), 0u);

    ASSERT_TRUE(buffer->SetCodecConfig(KTAVCompressedData::CodecTypeHEVC, config.data(), 32).Succeeded());
    // CodecTypeNone overrides the bytes passed with it: the 32 bytes set just before go and no new
    // ones are kept.
    ASSERT_TRUE(buffer->SetCodecConfig(KTAVCompressedData::CodecTypeNone, config.data(), 32).Succeeded());
    EXPECT_EQ(buffer->GetCodecType(), KTAVCompressedData::CodecTypeNone);
    EXPECT_EQ(buffer->GetCodecConfigData(), nullptr);
    EXPECT_EQ(buffer->GetCodecConfigSize(), 0u);
}

TEST_F(KTAVCompressedDataTest, CodecConfigWithoutASizeIsReferredToByTheBufferAndItsClones)
{
    // The bytes stay the caller's: neither the buffer nor its clone copies
    // or frees them (a free of this vector's bytes would abort the test).
    std::vector<uint8_t> config(32, 0x42);
    std::shared_ptr<KTAVCompressedData> clone;
    {
        auto buffer = KTAVCompressedData::GetDataBuffer("enc", 16, nullptr);
        ASSERT_EQ(buffer->SetCodecConfig(KTAVCompressedData::CodecTypeH264, config.data(), 0).GetCode(),
                  KTAVResult::Ok);
        EXPECT_EQ(buffer->GetCodecType(), KTAVCompressedData::CodecTypeH264);
        // The same address shows that nothing was copied; the size stays 0, so a reader must learn
        // the length elsewhere.
        EXPECT_EQ(buffer->GetCodecConfigData(), config.data());
        EXPECT_EQ(buffer->GetCodecConfigSize(), 0u);
        ASSERT_TRUE(buffer->Clone(&clone).Succeeded());
        EXPECT_EQ(clone->GetCodecConfigData(), config.data());
        EXPECT_EQ(clone->GetCodecConfigSize(), 0u);
        // Replacing the referred bytes releases nothing either.
        ASSERT_TRUE(buffer->SetCodecConfig(KTAVCompressedData::CodecTypeNone, nullptr, 0).Succeeded());
        EXPECT_EQ(buffer->GetCodecConfigData(), nullptr);
    }
    // The buffer went at the end of the scope above; with the clone gone too, both destructors
    // have run before config is read.
    clone.reset();
    EXPECT_EQ(config[0], 0x42);
}

TEST_F(KTAVCompressedDataTest, CloneCopiesEverything)
{
    std::vector<uint8_t> bytes(200);
    std::iota(bytes.begin(), bytes.end(), 1);
    auto source = KTAVCompressedData::GetDataBuffer("muxer", 200, bytes.data());
    const auto video = std::make_shared<KTAVVideoFormat>(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("HEVC"), 709, 30.0);
    ASSERT_TRUE(source->SetMediaFormat(video).Succeeded());
    source->SetTimestamp(KTAVTimestamp(5000));
    source->SetDuration(KTAVDuration(33333));
    source->SetKeyFrame(true);
    std::vector<uint8_t> config(24, 7);
    ASSERT_TRUE(source->SetCodecConfig(KTAVCompressedData::CodecTypeHEVC, config.data(), config.size()).Succeeded());

    std::shared_ptr<KTAVCompressedData> clone;
    ASSERT_TRUE(source->Clone(&clone).Succeeded());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetName(), "muxer");
    EXPECT_EQ(Bytes(clone), bytes);
    EXPECT_EQ(clone->GetTimestamp(), KTAVTimestamp(5000));
    EXPECT_EQ(clone->GetDuration(), KTAVDuration(33333));
    EXPECT_TRUE(clone->IsKeyFrame());
    EXPECT_TRUE(clone->IsSameFormat(video));
    // Equal in value but a separate object, so a later change to one format does not reach the
    // other.
    EXPECT_NE(clone->GetMediaFormat(), source->GetMediaFormat());
    EXPECT_EQ(clone->GetCodecType(), KTAVCompressedData::CodecTypeHEVC);
    EXPECT_NE(clone->GetCodecConfigData(), source->GetCodecConfigData());
    EXPECT_EQ(std::memcmp(clone->GetCodecConfigData(), config.data(), config.size()), 0);
    EXPECT_EQ(source->Clone(nullptr).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVCompressedDataTest, CloneOfABufferWithoutUsedBytesFails)
{
    auto source = KTAVCompressedData::GetDataBuffer("muxer", 8, nullptr);
    std::shared_ptr<KTAVBufferRAM> ram;
    ASSERT_TRUE(source->LockWrite<KTAVBufferRAM>(&ram).Succeeded());
    // The storage object stays but counts no used bytes; Clone then fails even though its output
    // pointer is valid.
    ram->SetSize(0);
    // The lock taken by hand has no guard object, so it is given back here before Clone.
    source->UnlockWrite();
    std::shared_ptr<KTAVCompressedData> clone;
    EXPECT_EQ(source->Clone(&clone).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVCompressedDataTest, FirstFormatIsAcceptedOfEitherKind)
{
    auto buffer = KTAVCompressedData::GetDataBuffer("aac", 8, nullptr);
    const auto audio = std::make_shared<KTAVAudioFormat>(48000, 2, KTAVAudioSampleTypeFloat, 0);
    EXPECT_EQ(buffer->SetMediaFormat(nullptr).GetCode(), KTAVResult::ErrNullPointer);
    // A plain format is neither audio nor video: the call succeeds but stores nothing, so the
    // audio format below is still the first.
    EXPECT_TRUE(buffer->SetMediaFormat(std::make_shared<KTAVMediaFormat>()).Succeeded());
    EXPECT_FALSE(buffer->GetMediaFormat());
    ASSERT_TRUE(buffer->SetMediaFormat(audio).Succeeded());
    EXPECT_TRUE(buffer->IsSameFormat(audio));
    EXPECT_TRUE(std::dynamic_pointer_cast<KTAVAudioFormat>(buffer->GetMediaFormat()));

    auto destination = KTAVCompressedData::GetDataBuffer("dst", 8, nullptr);
    buffer->SetTimestamp(KTAVTimestamp(77));
    ASSERT_TRUE(KTAVCompressedData::CopyMediaInfo(buffer, destination).Succeeded());
    EXPECT_TRUE(destination->IsSameFormat(audio));
    EXPECT_EQ(destination->GetTimestamp(), KTAVTimestamp(77));
}

} // namespace
