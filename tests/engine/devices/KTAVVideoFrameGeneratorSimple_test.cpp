/*
 * Draws small pictures with the simple generator and reads their colour back from RAM. The time
 * stamp decides between white and coloured, while the shade depends on how many coloured pictures
 * came before. That shade is process-wide state which the base SetUp resets, so the exact values
 * hold only when counted from the start of a test.
 */
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/devices/KTAVVideoFrameGeneratorSimple.h"
#include "tests/engine/devices/KTAVTestSourcesTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

struct Colour {
    int red;
    int green;
    int blue;
    int alpha;
    bool operator==(const Colour&) const = default;
};

class KTAVVideoFrameGeneratorSimpleTest : public KTAVTestSourcesTest {
protected:
    // The first pixel of a BGRA picture drawn for the time stamp.
    Colour Draw(int64_t timestampUs)
    {
        const KTAVVideoFormat format(KTAVVideoFormat::MakeSize(64, 36), KTAVMakeFourCC("BGRA"), 709, 60.0);
        std::shared_ptr<KTAVVideoBuffer> picture = mGenerator.DrawFrame(format, KTAVTimestamp(timestampUs), nullptr);
        EXPECT_TRUE(picture);
        // Draw returns a value, so it cannot use ASSERT_TRUE, which needs a void function; the
        // null case leaves here with a zero colour.
        if (!picture)
            return {};
        EXPECT_EQ(picture->GetName(), "KTAVVideoFrameGeneratorSimple");
        std::shared_ptr<KTAVBufferRAM> storage;
        EXPECT_TRUE(picture->LockRead(&storage).Succeeded());
        const uint8_t* pixel = storage->GetData();
        // BGRA lies in memory as blue, green, red, alpha, hence the swapped indices.
        const Colour colour{pixel[2], pixel[1], pixel[0], pixel[3]};
        // Every pixel is the same colour.
        const uint8_t* last = pixel + (36 - 1) * format.mStride + (64 - 1) * 4;
        EXPECT_EQ((Colour{last[2], last[1], last[0], last[3]}), colour);
        // Pairs with LockRead; pixel and last are not used after this.
        picture->UnlockRead();
        return colour;
    }

    KTAVVideoFrameGeneratorSimple mGenerator;
};

TEST_F(KTAVVideoFrameGeneratorSimpleTest, WhiteAroundEachWholeSecondColouredInBetween)
{
    const Colour white{255, 255, 255, 255};
    struct Case {
        int64_t timestampUs;
        bool white;
    };
    // White begins 100 ms before the second, as 13.9 s shows against 13.899999 s. It still holds
    // at 13.199999 s and is over by 13.25 s.
    for (const Case& c : {Case{12950000, true}, Case{13000000, true}, Case{13150000, true}, Case{13199999, true},
                          Case{13250000, false}, Case{13899999, false}, Case{13900000, true}}) {
        SCOPED_TRACE(c.timestampUs);
        const Colour colour = Draw(c.timestampUs);
        if (c.white) {
            EXPECT_EQ(colour, white);
        } else {
            EXPECT_EQ(colour.blue, 32);
            EXPECT_EQ(colour.red + colour.green, 128);
        }
    }
}

TEST_F(KTAVVideoFrameGeneratorSimpleTest, RedRisesFromOneToOneHundredTwentySixAndFallsToTwo)
{
    const Colour first = Draw(250000);
    EXPECT_EQ(first, (Colour{1, 127, 32, 255}));
    std::vector<int> reds{first.red};
    for (int i = 0; i < 260; ++i) {
        // The time stamp stays the same throughout, so the change in red comes from the count of
        // coloured pictures and not from time.
        reds.push_back(Draw(250000).red);
        // White frames leave the colour where it is.
        Draw(950000);
    }
    // Red starts at 1, so 125 steps up reach 126 and 124 steps down reach 2. There it turns,
    // without going back to 1.
    EXPECT_EQ(reds[125], 126);
    EXPECT_EQ(reds[126], 125);
    EXPECT_EQ(reds[249], 2);
    EXPECT_EQ(reds[250], 3);
    for (size_t i = 1; i < reds.size(); ++i)
        EXPECT_EQ(std::abs(reds[i] - reds[i - 1]), 1) << "frame " << i;
}

TEST_F(KTAVVideoFrameGeneratorSimpleTest, NoPictureWithoutMemory)
{
    const KTAVVideoFormat format(KTAVVideoFormat::MakeSize(64, 36), KTAVMakeFourCC("BGRA"), 709, 60.0);
    // Kept to be put back: the manager is shared, and the last draw needs the pool again.
    std::shared_ptr<KTAVMemoryPoolRAM> pool = mManager->GetMemoryPoolRAM();
    mManager->SetMemoryPoolRAM(nullptr);
    EXPECT_FALSE(mGenerator.DrawFrame(format, KTAVTimestamp(250000), nullptr));
    mManager->SetMemoryPoolRAM(pool);
    // The colour did not move.
    EXPECT_EQ(Draw(250000).red, 1);
}

} // namespace
