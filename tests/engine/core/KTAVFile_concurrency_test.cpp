/*
 * Runs four reading threads and one size-polling thread against a single open file and counts each
 * failed call or wrong value in a shared atomic. The byte at offset n is n % 251, so a reader can
 * work out what it should see from its offset alone. The threads only count; the total is checked
 * once, after all of them have been joined.
 */
#include "engine/core/KTAVFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CTestTemporaryFolder.h"

// Several threads reading at their own offsets through one file each see
// their own bytes: seek and read run as one step under the file's mutex.
TEST(KTAVFileConcurrency, ReadersAtDifferentOffsetsShareOneFile)
{
    const CTestTemporaryFolder folder("ktavfile-conc");
    const std::string path = folder.Path("data");
    {
        std::ofstream out(path, std::ios::binary);
        // A period of 251 fits in one byte and does not line up with power-of-two block sizes, so
        // bytes taken from a wrong block show up as mismatches.
        for (int i = 0; i < 4096; ++i)
            out.put(static_cast<char>(i % 251));
    }

    KTAVFile file;
    ASSERT_EQ(file.Open(path, false).GetCode(), KTAVResult::Ok);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; round < 2000; ++round) {
                // Offsets stay below 4000, so the 8 bytes end at 4007 at the latest and no read
                // meets the end of the file. Thread 1 in round 2 reads at 997 + 26 = 1023.
                int64_t offset = (t * 997 + round * 13) % 4000;
                unsigned char bytes[8];
                if (!file.ReadAt(offset, bytes, sizeof bytes, true).Succeeded())
                    ++mismatches;
                for (int i = 0; i < 8; ++i)
                    if (bytes[i] != (offset + i) % 251)
                        ++mismatches;
            }
        });
    }
    // Polls the size while the readers move the position, so a size query that disturbed a read
    // would show in their bytes.
    std::thread watcher([&] {
        for (int i = 0; i < 2000; ++i) {
            int64_t size = 0;
            if (!file.GetSize(&size).Succeeded() || size != 4096 || !file.IsOpen())
                ++mismatches;
        }
    });
    for (std::thread& reader : readers)
        reader.join();
    watcher.join();
    EXPECT_EQ(mismatches.load(), 0);
}
