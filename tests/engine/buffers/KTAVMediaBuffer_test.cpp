/*
 * Checks how a media buffer guards its storage and how that storage draws blocks from the pools
 * held by the manager. Buffers come from the fixture's helpers; a test then locks one with a typed
 * out pointer, looks at the storage and unlocks by hand or through a scoped lock. A lock that
 * fails leaves nothing to unlock, which many of the checks prove through the reader count or a
 * later lock. The manager is one shared object, so tests that remove or clear its pools create a
 * RAM pool again before they go on.
 */
#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVMemoryPoolGPU.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/manager/KTAVManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// GPU buffers as fake tokens, so GPU storage can be made without a GPU.
class TokenGPUPool : public KTAVMemoryPoolGPU {
public:
    using KTAVMemoryPoolGPU::KTAVMemoryPoolGPU;
    // Clear has to run here, while FreeRaw still dispatches to this class. From the base
    // destructor the virtual call would no longer reach the override that knows how the tokens
    // were made.
    ~TokenGPUPool() override { Clear(); }

protected:
    Metal_GPUBuffer* AllocateRaw(const KTAVBufferGPUConfig&) override
    {
        // One heap byte gives each live token its own non-null address, which is all these tests
        // compare.
        return reinterpret_cast<Metal_GPUBuffer*>(new char[1]);
    }
    Metal_GPUBuffer* ReallocateRaw(Metal_GPUBuffer* buffer, const KTAVBufferGPUConfig& config) override
    {
        // The old token is freed first, so the new one may come back at the same address.
        FreeRaw(buffer);
        return AllocateRaw(config);
    }
    void FreeRaw(Metal_GPUBuffer* buffer) override { delete[] reinterpret_cast<char*>(buffer); }
    // Token blocks hold nothing.
    void ReleaseContent(Metal_GPUBuffer*) override {}
};

class KTAVMediaBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        // Id 3 is the id that MakeGPU puts in its config, so its buffers find this pool.
        KTAVManager::GetInstance()->SetMemoryPoolGPU(3, std::make_shared<TokenGPUPool>("MEMPOOL GPU 3 - Test", 120, 1024, 3));
    }
    // The manager outlives each test, so the token pool is taken out again; the RAM pool stays.
    void TearDown() override { KTAVManager::GetInstance()->SetMemoryPoolGPU(3, nullptr); }

    static KTAVMediaBufferPtr MakeRAM(uint32_t size = 64)
    {
        return KTAVCompressedData::GetDataBuffer("producer", size, nullptr);
    }
    static KTAVMediaBufferPtr MakeGPU(int32_t width, int32_t height, KTAVBufferGPUConfig::GPUBufferType type)
    {
        // The buffer starts with one byte of RAM storage, which AllocateGPU then replaces. A
        // failed allocation is only recorded as a test failure, and the buffer is still returned.
        auto buffer = KTAVCompressedData::GetDataBuffer("gpu", 1, nullptr);
        KTAVBufferGPUConfig config;
        config.mGPUID = 3;
        config.mBufferType = type;
        config.mWidth = width;
        config.mHeight = height;
        EXPECT_TRUE(buffer->AllocateGPU(config).Succeeded());
        return buffer;
    }
};

TEST_F(KTAVMediaBufferTest, FreshBufferDefaults)
{
    auto buffer = MakeRAM();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetTimestamp(), KTAVTimestamp::Invalid());
    EXPECT_EQ(buffer->GetDuration(), KTAVDuration(0));
    EXPECT_FALSE(buffer->IsKeyFrame());
    EXPECT_FALSE(buffer->IsRepeated());
    EXPECT_FALSE(buffer->IsGPUBuffer());
    EXPECT_EQ(buffer->GetName(), "producer");
    EXPECT_EQ(buffer->GetMediaType(), KTAVMediaTypeData);
    // The null format passed to GetDataBuffer reads back as null, so callers must be ready for a
    // buffer without one.
    EXPECT_FALSE(buffer->GetMediaFormat());
    EXPECT_EQ(buffer->GetDataSize(), 64);
    EXPECT_EQ(buffer->GetCapacity(), 64);
}

TEST_F(KTAVMediaBufferTest, LocksWithoutStorageAreRefused)
{
    auto audio = KTAVAudioBuffer::GetAudioBuffer("a", 0, KTAVAudioFormat(48000, 2, KTAVAudioSampleTypeInt16, 0), nullptr, 0);
    ASSERT_TRUE(audio);
    // A buffer that lost its storage through a failed allocation.
    KTAVManager::GetInstance()->SetMemoryPoolRAM(nullptr);
    EXPECT_EQ(audio->AllocateRAM(16, nullptr, 0).GetCode(), KTAVResult::ErrInsufficientMemory);
    // The pool is back before the locks are tried, so the refusals below come from the buffer's
    // missing storage and not from a missing pool.
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    EXPECT_EQ(audio->GetDataSize(), 0);
    std::shared_ptr<KTAVBuffer> storage;
    EXPECT_EQ(audio->LockReadStorage(&storage).GetCode(), KTAVResult::ErrNotInitialized);
    // A refused read lock is not counted, so the caller must not call UnlockRead for it.
    EXPECT_EQ(audio->GetReaderCount(), 0);
    EXPECT_EQ(audio->LockWriteStorage(&storage).GetCode(), KTAVResult::ErrNotInitialized);
    // The buffer still has no storage here, yet the null out pointer is what gets reported: that
    // check comes first.
    EXPECT_EQ(audio->LockReadStorage(nullptr).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVMediaBufferTest, WrongStorageClassLeavesTheBufferUnlocked)
{
    auto buffer = MakeRAM();
    std::shared_ptr<KTAVBufferGPU> gpu = std::shared_ptr<KTAVBufferGPU>(nullptr);
    // The storage is RAM, so the cast to GPU storage fails after the call has asked for a lock.
    // The out pointer stays null and the reader count stays at 0.
    EXPECT_EQ(buffer->LockRead<KTAVBufferGPU>(&gpu).GetCode(), KTAVResult::ErrInvalidCast);
    EXPECT_FALSE(gpu);
    EXPECT_EQ(buffer->GetReaderCount(), 0);
    {
        // Starting from an error shows that the scoped lock writes the result on success too.
        KTAVResult result = KTAVResult::ErrUnknown;
        std::shared_ptr<KTAVBufferRAM> ram;
        // A reader left over from the failed LockRead would stand in the way of this write lock.
        KTAVMediaBufferWriteLock lock(buffer, &ram, &result);
        EXPECT_TRUE(result.Succeeded());
        EXPECT_TRUE(lock.IsLocked());
        ASSERT_TRUE(ram);
    }
    // A failed scoped write lock releases nothing: a read lock is still granted.
    {
        // Starting from Ok shows that the failure is written, not just left unset.
        KTAVResult result = KTAVResult::Ok;
        std::shared_ptr<KTAVBufferGPU> out;
        KTAVMediaBufferWriteLock failed(buffer, &out, &result);
        EXPECT_EQ(result.GetCode(), KTAVResult::ErrInvalidCast);
        EXPECT_FALSE(failed.IsLocked());
    }
    std::shared_ptr<KTAVBufferRAM> ram;
    ASSERT_TRUE(buffer->LockRead<KTAVBufferRAM>(&ram).Succeeded());
    EXPECT_EQ(buffer->GetReaderCount(), 1);
    buffer->UnlockRead();
    EXPECT_EQ(buffer->GetReaderCount(), 0);
}

// A tried lock is had only when no holder is in the way, and a refused one
// holds nothing: the buffer then locks as before.
TEST_F(KTAVMediaBufferTest, TriedLocksGiveWayToOtherHolders)
{
    enum Held { kNothing, kReader, kWriter };
    struct Case {
        Held held;
        bool write;
        int expected;
    };
    // Only readers share: a second read is granted beside a reader, while a writer shuts out both
    // kinds. Holder and tried lock belong to the same thread, so a writer gets no second lock
    // through its own first one.
    const Case cases[] = {
        {kNothing, false, KTAVResult::Ok},          {kNothing, true, KTAVResult::Ok},
        {kReader, false, KTAVResult::Ok},           {kReader, true, KTAVResult::ErrTimeOut},
        {kWriter, false, KTAVResult::ErrTimeOut},   {kWriter, true, KTAVResult::ErrTimeOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + (c.write ? " write" : " read"));
        // Each case gets a new buffer, so a lock left behind in one cannot change the outcome of
        // the next.
        auto buffer = MakeRAM();
        std::shared_ptr<KTAVBufferRAM> held;
        if (c.held == kReader) {
            ASSERT_TRUE(buffer->LockRead<KTAVBufferRAM>(&held).Succeeded());
        }
        if (c.held == kWriter) {
            ASSERT_TRUE(buffer->LockWrite<KTAVBufferRAM>(&held).Succeeded());
        }
        const int readers = buffer->GetReaderCount();

        std::shared_ptr<KTAVBufferRAM> tried;
        const KTAVResult result =
            c.write ? buffer->TryLockWrite<KTAVBufferRAM>(&tried) : buffer->TryLockRead<KTAVBufferRAM>(&tried);
        EXPECT_EQ(result.GetCode(), c.expected);
        EXPECT_EQ(tried != nullptr, c.expected == KTAVResult::Ok);
        // Only a granted read adds to the count. With a reader held, a tried read takes it from 1
        // to 2, while a refused write leaves it at 1.
        EXPECT_EQ(buffer->GetReaderCount(), readers + (c.expected == KTAVResult::Ok && !c.write ? 1 : 0));
        // The tried lock is released only if it was granted; unlocking after a refusal would
        // release the holder's lock instead.
        if (result.Succeeded() && c.write)
            buffer->UnlockWrite();
        if (result.Succeeded() && !c.write)
            buffer->UnlockRead();
        if (c.held == kReader)
            buffer->UnlockRead();
        if (c.held == kWriter)
            buffer->UnlockWrite();
        EXPECT_EQ(buffer->GetReaderCount(), 0);
        // The reader count would not show a writer left behind, so a write lock is tried as well:
        // it succeeds only when nobody holds the buffer.
        ASSERT_TRUE(buffer->TryLockWrite<KTAVBufferRAM>(&tried).Succeeded());
        buffer->UnlockWrite();
    }
}

TEST_F(KTAVMediaBufferTest, ScopedLockOnNullBufferTouchesNothing)
{
    // This value serves as a marker. With a null buffer the lock leaves the result alone, so a
    // caller that reads it must set it beforehand or ask IsLocked.
    KTAVResult result = KTAVResult::OkButIncomplete;
    auto sentinel = std::shared_ptr<KTAVBufferRAM>();
    KTAVMediaBufferReadLock lock(nullptr, &sentinel, &result);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(result.GetCode(), KTAVResult::OkButIncomplete);
}

TEST_F(KTAVMediaBufferTest, CastsReportNullAndWrongClass)
{
    std::shared_ptr<KTAVBufferRAM> ram;
    EXPECT_EQ(KTAVMediaBuffer::CastStorageToRAM(nullptr, &ram).GetCode(), KTAVResult::ErrNullPointer);
    auto storage = std::make_shared<KTAVBufferRAM>("x", 8);
    EXPECT_EQ(KTAVMediaBuffer::CastStorageToRAM(storage, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    std::shared_ptr<KTAVBufferGPU> gpu;
    EXPECT_EQ(KTAVMediaBuffer::CastStorageToGPU(storage, &gpu).GetCode(), KTAVResult::ErrInvalidCast);
    EXPECT_EQ(KTAVMediaBuffer::CastStorageToRAM(storage, &ram).GetCode(), KTAVResult::Ok);
    // The cast shares the same storage object; nothing is copied.
    EXPECT_EQ(ram, storage);
}

TEST_F(KTAVMediaBufferTest, GPUStorageSizes)
{
    auto single = MakeGPU(1920, 1080, KTAVBufferGPUConfig::GPUBufferTypeDefault);
    EXPECT_TRUE(single->IsGPUBuffer());
    // The default type counts four bytes a pixel: 1920 * 1080 * 4 = 8294400. The wide type below
    // counts eight, which doubles it to 16588800.
    EXPECT_EQ(single->GetDataSize(), 8294400);
    EXPECT_EQ(single->GetCapacity(), 8294400);
    auto wide = MakeGPU(1920, 1080, KTAVBufferGPUConfig::GPUBufferTypeWide);
    EXPECT_EQ(wide->GetDataSize(), 16588800);

    std::shared_ptr<KTAVBufferGPU> gpu;
    KTAVResult result = KTAVResult::ErrUnknown;
    {
        KTAVMediaBufferReadLock lock(single, &gpu, &result);
        EXPECT_TRUE(result.Succeeded());
        ASSERT_TRUE(gpu);
        EXPECT_NE(gpu->mGPUBuffer, nullptr);
        EXPECT_EQ(gpu->mConfig.mWidth, 1920);
    }
    std::shared_ptr<KTAVBufferRAM> ram;
    // The read lock ended with its block above, so the wrong class is the only reason for this
    // refusal.
    EXPECT_EQ(single->LockWrite<KTAVBufferRAM>(&ram).GetCode(), KTAVResult::ErrInvalidCast);
}

TEST_F(KTAVMediaBufferTest, GPUStorageWithoutAPoolKeepsANullGPUBuffer)
{
    auto buffer = KTAVCompressedData::GetDataBuffer("gpu", 1, nullptr);
    KTAVBufferGPUConfig config;
    // No pool is set up under this id. AllocateGPU and the lock succeed all the same, so success
    // alone does not mean there is a GPU buffer: code must check mGPUBuffer for null.
    config.mGPUID = 12345;
    config.mWidth = 16;
    config.mHeight = 16;
    EXPECT_TRUE(buffer->AllocateGPU(config).Succeeded());
    std::shared_ptr<KTAVBufferGPU> gpu;
    ASSERT_TRUE(buffer->LockRead<KTAVBufferGPU>(&gpu).Succeeded());
    EXPECT_EQ(gpu->mGPUBuffer, nullptr);
    buffer->UnlockRead();
}

TEST_F(KTAVMediaBufferTest, RAMStorageCopyAndClear)
{
    KTAVBufferRAM storage("owner", 8);
    ASSERT_NE(storage.GetData(), nullptr);
    std::memset(storage.GetData(), 0xAB, 8);
    storage.SetSize(4);
    const uint8_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Nine bytes exceed the capacity of 8, so the copy is refused as a whole: the size stays 4 and
    // the first byte stays 0xAB.
    storage.CopyFrom(nine, 9);
    EXPECT_EQ(storage.GetSize(), 4);
    EXPECT_EQ(storage.GetData()[0], 0xAB);
    // The limit is the capacity, not the current size: eight bytes go in although the size was 4,
    // and the size becomes 8.
    storage.CopyFrom(nine, 8);
    EXPECT_EQ(storage.GetSize(), 8);
    EXPECT_EQ(std::memcmp(storage.GetData(), nine, 8), 0);
    storage.SetSize(2);
    // Clear zeroes the whole capacity, past the size of 2, and changes neither size nor capacity.
    storage.Clear();
    EXPECT_EQ(storage.GetSize(), 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(storage.GetData()[i], 0) << i;
    EXPECT_EQ(storage.GetCapacity(), 8);
}

TEST_F(KTAVMediaBufferTest, AllocateRAMCopiesSourceOnlyWhenItFits)
{
    auto buffer = MakeRAM(4);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    // Six source bytes do not fit in four, yet the call succeeds and the size is the four asked
    // for. The result code therefore does not tell whether the source was taken.
    ASSERT_TRUE(buffer->AllocateRAM(4, bytes, 6).Succeeded());
    EXPECT_EQ(buffer->GetDataSize(), 4);
    // Three bytes fit in six, so the size follows the source while the capacity follows the
    // request.
    ASSERT_TRUE(buffer->AllocateRAM(6, bytes, 3).Succeeded());
    EXPECT_EQ(buffer->GetDataSize(), 3);
    EXPECT_EQ(buffer->GetCapacity(), 6);
}

// A second allocation builds its storage while the first still holds its
// block, so the two never share one; the first block then goes back.
TEST_F(KTAVMediaBufferTest, ReplacedStorageGoesOnlyAfterTheNewOneIsMade)
{
    // The pointer is returned after the lock has ended, so it is good only for comparing
    // addresses, not for reading.
    auto blockOf = [](const KTAVMediaBufferPtr& buffer) {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        return ram ? ram->GetData() : nullptr;
    };
    auto buffer = MakeRAM(4096);
    uint8_t* const first = blockOf(buffer);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(buffer->AllocateRAM(4096, nullptr, 0).Succeeded());
    EXPECT_NE(blockOf(buffer), first);
    // The replaced storage has released its block by now, so the next request of that size is
    // served with it.
    EXPECT_EQ(blockOf(MakeRAM(4096)), first);

    auto gpu = MakeGPU(64, 32, KTAVBufferGPUConfig::GPUBufferTypeDefault);
    auto gpuBlockOf = [](const KTAVMediaBufferPtr& holder) {
        std::shared_ptr<KTAVBufferGPU> storage;
        KTAVMediaBufferReadLock lock(holder, &storage);
        return storage ? storage->mGPUBuffer : nullptr;
    };
    Metal_GPUBuffer* const firstGPU = gpuBlockOf(gpu);
    ASSERT_NE(firstGPU, nullptr);
    // The same pool and dimensions as before: had the old storage gone first, its free token could
    // have been handed straight back.
    KTAVBufferGPUConfig config;
    config.mGPUID = 3;
    config.mWidth = 64;
    config.mHeight = 32;
    ASSERT_TRUE(gpu->AllocateGPU(config).Succeeded());
    EXPECT_NE(gpuBlockOf(gpu), firstGPU);
}

TEST_F(KTAVMediaBufferTest, FormatCopiesAreSeparateObjects)
{
    auto buffer = MakeRAM();
    const auto video = std::make_shared<KTAVVideoFormat>(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("NV12"), 709, 60.0);
    std::shared_ptr<KTAVMediaFormat> copy;
    // With no format set there is nothing to copy, which is reported as an error and not as a null
    // copy.
    EXPECT_EQ(buffer->CopyMediaFormat(&copy).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_FALSE(buffer->IsSameFormat(video));
    // The base refuses a first format; the compressed-data buffer accepts it.
    EXPECT_EQ(buffer->KTAVMediaBuffer::SetMediaFormat(video).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_FALSE(buffer->GetMediaFormat());
    ASSERT_TRUE(buffer->SetMediaFormat(video).Succeeded());
    // The setter stores a copy, so the caller's object stays its own.
    EXPECT_NE(buffer->GetMediaFormat(), video);
    EXPECT_TRUE(buffer->IsSameFormat(video));

    ASSERT_TRUE(buffer->CopyMediaFormat(&copy).Succeeded());
    auto videoCopy = std::dynamic_pointer_cast<KTAVVideoFormat>(copy);
    ASSERT_TRUE(videoCopy);
    EXPECT_TRUE(*videoCopy == *video);
    // This also changes what copy points to, since the cast shares the object, but not the format
    // inside the buffer.
    videoCopy->mWidth = 640;
    EXPECT_TRUE(buffer->IsSameFormat(video));
    // GetMediaFormat returns the buffer's own object each time, unlike CopyMediaFormat, which
    // makes a new one.
    EXPECT_EQ(buffer->GetMediaFormat(), buffer->GetMediaFormat());

    // Replacing an existing format through the base makes a copy of the argument.
    EXPECT_TRUE(buffer->KTAVMediaBuffer::SetMediaFormat(copy).Succeeded());
    // The buffer now has the format with width 640, so it no longer matches the one with 1920.
    EXPECT_FALSE(buffer->IsSameFormat(video));
    EXPECT_EQ(buffer->KTAVMediaBuffer::SetMediaFormat(nullptr).GetCode(), KTAVResult::ErrNullPointer);

    // A format of neither kind replaces it too, as a copy of its own kind.
    const auto plain = std::make_shared<KTAVMediaFormat>();
    plain->mOpaque = 7;
    ASSERT_EQ(buffer->KTAVMediaBuffer::SetMediaFormat(plain).GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(buffer->GetMediaFormat());
    EXPECT_NE(buffer->GetMediaFormat(), plain);
    EXPECT_FALSE(std::dynamic_pointer_cast<KTAVVideoFormat>(buffer->GetMediaFormat()));
    ASSERT_EQ(buffer->CopyMediaFormat(&copy).GetCode(), KTAVResult::Ok);
    EXPECT_NE(copy, buffer->GetMediaFormat());
    // The value went through two copies, one into the buffer and one out of it.
    EXPECT_EQ(copy->mOpaque, 7u);
}

TEST_F(KTAVMediaBufferTest, BlockGoesBackToThePoolWithTheLastHolder)
{
    auto pool = KTAVManager::GetInstance()->GetMemoryPoolRAM();
    uint8_t* data = nullptr;
    {
        auto buffer = MakeRAM(3110400);
        std::shared_ptr<KTAVBufferRAM> ram;
        // Locals end in reverse order: the lock lets go of the buffer first, then ram drops the
        // storage, and with it the block returns to the pool.
        KTAVMediaBufferReadLock lock(buffer, &ram);
        data = ram->GetData();
        buffer.reset();  // the lock still holds the buffer
        EXPECT_EQ(pool->GetInUseCount(), 1);
    }
    EXPECT_EQ(pool->GetInUseCount(), 0);
    auto again = MakeRAM(3110400);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(again, &ram);
    // The free entry is reused, so the new buffer sits on the same block as the old one.
    EXPECT_EQ(ram->GetData(), data);
}

TEST_F(KTAVMediaBufferTest, StorageOutlivingAClearedOrReplacedPoolIsFreedOnce)
{
    auto buffer = MakeRAM(4096);
    KTAVManager::GetInstance()->ClearMemoryPools();
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    buffer.reset();  // freed through the pool it came from; the leak checker sees the rest
    // The late release leaves no entry in the new pool.
    EXPECT_EQ(KTAVManager::GetInstance()->GetMemoryPoolRAM()->GetEntryCount(), 0);
}

TEST(KTAVManager, PoolsAreNamedAndLookedUpWithoutAddingEntries)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    EXPECT_EQ(manager, KTAVManager::GetInstance());
    manager->CreateMemoryPoolRAM();
    auto ram = manager->GetMemoryPoolRAM();
    ASSERT_TRUE(ram);
    EXPECT_EQ(ram->GetName(), "MEMPOOL RAM");
    EXPECT_EQ(ram->GetMaxEntryCount(), 240);
    EXPECT_EQ(ram->GetSizeLimit(), 4096u);
    manager->CreateMemoryPoolGPU(1, "Integrated");
    manager->CreateMemoryPoolGPU(2, "Discrete");
    ASSERT_TRUE(manager->GetMemoryPoolGPU(2));
    // The name is put together from the id and the text given to CreateMemoryPoolGPU.
    EXPECT_EQ(manager->GetMemoryPoolGPU(1)->GetName(), "MEMPOOL GPU 1 - Integrated");
    EXPECT_EQ(manager->GetMemoryPoolGPU(2)->GetMaxEntryCount(), 120);
    EXPECT_FALSE(manager->GetMemoryPoolGPU(5));
    manager->ClearMemoryPools();
    EXPECT_FALSE(manager->GetMemoryPoolGPU(1));
    // Asking for id 5 earlier must not have created an entry for it. Clearing drops the GPU pools
    // from the lookup, while a RAM pool is still there afterwards.
    EXPECT_FALSE(manager->GetMemoryPoolGPU(5));
    EXPECT_TRUE(manager->GetMemoryPoolRAM());
}

} // namespace
