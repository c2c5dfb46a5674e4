#pragma once

// Measures a tone in a resampled signal: a least-squares sine fit at a known
// frequency, its SNR, and the level left at another frequency.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tone_fit {

// Least-squares fit of a·sin + b·cos + c at the tone's frequency over the
// frames away from both ends; returns the fitted amplitude and the SNR in dB.
struct Fit {
    double amplitude;
    double snr;
};

inline Fit FitTone(const std::vector<float>& y, double frequency, int rate, size_t skip)
{
    const double w = 2.0 * M_PI * frequency / rate;
    double m[3][3] = {}, v[3] = {};
    for (size_t i = skip; i + skip < y.size(); ++i) {
        const double basis[3] = {std::sin(w * i), std::cos(w * i), 1.0};
        for (int r = 0; r < 3; ++r) {
            v[r] += basis[r] * y[i];
            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
        }
    }
    // Gaussian elimination of the 3 × 3 normal equations.
    for (int k = 0; k < 3; ++k)
        for (int r = k + 1; r < 3; ++r) {
            const double f = m[r][k] / m[k][k];
            for (int c = k; c < 3; ++c)
                m[r][c] -= f * m[k][c];
            v[r] -= f * v[k];
        }
    double x[3];
    for (int k = 2; k >= 0; --k) {
        double s = v[k];
        for (int c = k + 1; c < 3; ++c)
            s -= m[k][c] * x[c];
        x[k] = s / m[k][k];
    }
    double signal = 0, noise = 0;
    for (size_t i = skip; i + skip < y.size(); ++i) {
        const double model = x[0] * std::sin(w * i) + x[1] * std::cos(w * i);
        signal += model * model;
        const double e = y[i] - model - x[2];
        noise += e * e;
    }
    return {std::hypot(x[0], x[1]), 10.0 * std::log10(signal / std::max(noise, 1e-300))};
}

// The level in dB (against the tone's amplitude) left at another frequency.
inline double LevelAt(const std::vector<float>& y, double frequency, int rate, double amplitude, size_t skip)
{
    return 20.0 * std::log10(std::max(FitTone(y, frequency, rate, skip).amplitude, 1e-12) / amplitude);
}

} // namespace tone_fit
