/*
 * Puts the read and write locks of media buffers, the RAM pool and the audio conversion under load
 * from several threads. Locks are taken by constructing a lock object, which also hands out the
 * RAM buffer, and they end with its scope. The tests steer their threads with atomic flags and
 * check the totals after joining.
 */
#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/manager/KTAVManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Creates the manager's RAM pool before each test, ahead of the first buffer that is requested.
class KTAVMediaBufferConcurrency : public ::testing::Test {
protected:
    void SetUp() override { KTAVManager::GetInstance()->CreateMemoryPoolRAM(); }
};

TEST_F(KTAVMediaBufferConcurrency, ReadersShareAndAWriterWaitsForAllOfThem)
{
    KTAVMediaBufferPtr buffer = KTAVCompressedData::GetDataBuffer("frame", 64, nullptr);
    std::atomic<int> readersIn{0};
    std::atomic<bool> releaseReaders{false};
    std::atomic<bool> writerIn{false};

    auto reader = [&] {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        ASSERT_TRUE(lock.IsLocked());
        readersIn.fetch_add(1);
        // Spins with the read lock held. The lock object lives to the end of the lambda, so the
        // check below still runs under it and a writer seen there would have broken the exclusion.
        while (!releaseReaders.load())
            std::this_thread::yield();
        EXPECT_FALSE(writerIn.load());
    };
    std::thread r1(reader);
    std::thread r2(reader);
    // Both read locks are held at once: neither reader waits for the other.
    while (readersIn.load() < 2)
        std::this_thread::yield();
    EXPECT_EQ(buffer->GetReaderCount(), 2);

    // Started only after both readers are known to be inside, so the writer has to wait for them.
    std::thread writer([&] {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(buffer, &ram);
        ASSERT_TRUE(lock.IsLocked());
        writerIn.store(true);
        EXPECT_EQ(buffer->GetReaderCount(), 0);
    });
    // Gives the writer time to enter wrongly. A slow start cannot fail the test, since the flag is
    // false in that case too.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(writerIn.load());
    releaseReaders.store(true);
    r1.join();
    r2.join();
    writer.join();
    EXPECT_TRUE(writerIn.load());
}

TEST_F(KTAVMediaBufferConcurrency, WritersNeverTearWhatReadersSee)
{
    constexpr int kSize = 4096;
    KTAVMediaBufferPtr buffer = KTAVCompressedData::GetDataBuffer("frame", kSize, nullptr);
    {
        // Pool memory holds whatever it held before: readers may look only
        // once a writer has filled it.
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(buffer, &ram);
        ASSERT_TRUE(lock.IsLocked());
        std::memset(ram->GetData(), 0xEE, kSize);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};

    std::vector<std::thread> threads;
    // Writer 0 fills with even values and writer 1 with odd ones, for example 6 and 7 at i = 3.
    // The two never write the same byte value, so a mix of their fills shows up as a difference
    // within one read.
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < 300; ++i) {
                std::shared_ptr<KTAVBufferRAM> ram;
                KTAVMediaBufferWriteLock lock(buffer, &ram);
                std::memset(ram->GetData(), (i * 2 + w) & 0xFF, kSize);
            }
        });
    }
    for (int r = 0; r < 4; ++r) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                std::shared_ptr<KTAVBufferRAM> ram;
                KTAVMediaBufferReadLock lock(buffer, &ram);
                const uint8_t first = ram->GetData()[0];
                for (int i = 1; i < kSize; ++i) {
                    if (ram->GetData()[i] != first) {
                        torn.fetch_add(1);
                        break;
                    }
                }
            }
        });
    }
    // The first two threads are the writers. They are joined before stop is set, so that readers
    // keep checking for as long as anything is written; joining a reader first would never return.
    threads[0].join();
    threads[1].join();
    stop.store(true);
    for (size_t i = 2; i < threads.size(); ++i)
        threads[i].join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(buffer->GetReaderCount(), 0);
}

TEST_F(KTAVMediaBufferConcurrency, BuffersAreMadeAndReleasedFromManyThreads)
{
    auto pool = KTAVManager::GetInstance()->GetMemoryPoolRAM();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            const KTAVAudioFormat format(48000, 2, KTAVAudioSampleTypeInt16, 0);
            for (int i = 0; i < 200; ++i) {
                // Thread t asks for 4096 + 4 * t bytes, so the threads request eight sizes from
                // 4096 to 4124, each a whole number of 4-byte stereo frames. The buffers of a
                // round are released when the round ends.
                auto audio = KTAVAudioBuffer::GetAudioBuffer("audio", 4096 + 4 * t, format, nullptr, 0);
                ASSERT_TRUE(audio);
                std::shared_ptr<KTAVAudioBuffer> floats;
                ASSERT_TRUE(audio->ConvertToFloat(&floats).Succeeded());
                auto data = KTAVCompressedData::GetDataBuffer("data", 2000000, nullptr);
                ASSERT_TRUE(data);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The threads made 8 * 200 * 3 = 4800 buffers. None may still be in use, and the limit on
    // entries shows that the pool does not keep one for each of them.
    EXPECT_EQ(pool->GetInUseCount(), 0);
    EXPECT_LE(pool->GetEntryCount(), 240);
}

TEST_F(KTAVMediaBufferConcurrency, OneBufferConvertedByManyConsumers)
{
    std::vector<int16_t> samples(2048, 1000);
    // The 4096 bytes are 2048 samples of 16 bits. As 4-byte floats they take 8192 bytes, the size
    // each thread expects. Only the source is shared; every round converts into its own output
    // pointer.
    auto source = KTAVAudioBuffer::GetAudioBuffer("mic", 4096, KTAVAudioFormat(48000, 2, KTAVAudioSampleTypeInt16, 0),
                                                  samples.data(), 4096);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                std::shared_ptr<KTAVAudioBuffer> out;
                ASSERT_TRUE(source->ConvertToFloat(&out).Succeeded());
                EXPECT_EQ(out->GetDataSize(), 8192);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
}

} // namespace
