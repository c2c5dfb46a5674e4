#pragma once

#include <cstdint>

// The 16-bit matrix the converter front end hands a colour-matrix kernel for
// a conversion between two formats under two colour specs (no adjustment).
class CTestMulHighMatrix {
public:
    CTestMulHighMatrix(uint32_t sourceSpec, int32_t sourceFormat, int32_t destinationFormat,
                       uint32_t destinationSpec);

    const int16_t* Get() const { return mValues; }

private:
    int16_t mValues[16] = {};
};
