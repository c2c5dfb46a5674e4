#include "engine/manager/KTAVGPUVendorEncoderTypes.h"

#include <gtest/gtest.h>

TEST(KTAVGPUVendorEncoderTypes, VendorMapsAreInverseOnTheVendorTypes)
{
    struct Case {
        int32_t encoderType;
        bool vendor;
        int32_t kind;
    };
    const Case cases[] = {{0, false, 0}, {1, false, 0}, {2, true, 1}, {3, true, 3},
                          {4, true, 2},  {5, false, 0}, {6, false, 0}, {7, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoderType);
        EXPECT_EQ(IsGPUVendorEncoderType(c.encoderType), c.vendor);
        EXPECT_EQ(GPUVendorForEncoderType(c.encoderType), c.kind);
        if (c.vendor) {
            EXPECT_EQ(EncoderTypeForGPUVendor(c.kind), c.encoderType);
        }
    }
    for (int32_t kind : {-1, 0, 4})
        EXPECT_EQ(EncoderTypeForGPUVendor(kind), 0) << kind;
}
