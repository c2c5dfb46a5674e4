#pragma once

#include <cstdint>

// numerator / denominator as a double; 0 when the denominator is 0.
double KTAVRationalToDouble(int32_t numerator, int32_t denominator);

// A frame rate as a ratio of whole numbers with its value, matched against the
// common broadcast rates where possible.
class KTAVRationalFrameRate {
public:
    // Clears the rate, then takes x / y as a known rate, a ratio scaled by a
    // small multiplier, or thousandths; keepRounded makes the thousandths form
    // report its rounded value.
    void SetFromRatio(bool keepRounded, double x, double y);
    // True when the stored rate equals numerator / denominator to within 1e-6.
    bool IsExact() const;

    void MultiplyBy(int32_t factor);
    void MultiplyBy(double factor);
    void DivideBy(int32_t divisor);
    void DivideBy(double divisor);

    int32_t mNumerator = 0;
    int32_t mDenominator = 0;
    double mRate = 0.0;
};
