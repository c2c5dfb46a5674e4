/*
 * Both overloads share one template that gathers signal and noise energy in doubles, so 16-bit
 * differences cannot overflow.
 */
#include "tests/support/decoderkernels/CPcmComparison.h"

#include <cmath>
#include <limits>

namespace {

template <typename Sample>
CPcmComparison CompareSamples(std::span<const Sample> reference, std::span<const Sample> test)
{
    CPcmComparison result;
    // Runs of different length return with valid still false and no figures worked out.
    if (reference.size() != test.size())
        return result;
    result.valid = true;
    double signal = 0, noise = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const double r = double(reference[i]);
        const double difference = std::fabs(r - double(test[i]));
        signal += r * r;
        noise += difference * difference;
        // A NaN sample counts as the largest difference, and stays so.
        if (!std::isnan(result.maxDifference) && (std::isnan(difference) || difference > result.maxDifference))
            result.maxDifference = difference;
    }
    // Equal runs, including two empty ones, give infinity and avoid a division by zero. Reference
    // {3, 4} against {3, 3} has signal 25 and noise 1, about 14 dB.
    if (noise == 0)
        result.snr = std::numeric_limits<double>::infinity();
    else
        result.snr = signal == 0 ? -std::numeric_limits<double>::infinity() : 10 * std::log10(signal / noise);
    return result;
}

} // namespace

CPcmComparison CPcmComparison::Compare(std::span<const float> reference, std::span<const float> test)
{
    return CompareSamples(reference, test);
}

CPcmComparison CPcmComparison::Compare(std::span<const int16_t> reference, std::span<const int16_t> test)
{
    return CompareSamples(reference, test);
}
