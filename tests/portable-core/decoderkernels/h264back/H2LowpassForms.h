#pragma once

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"

#include <cstdint>
#include <ostream>
#include <vector>

// The kernel forms a test runs: the scalar reference always, the vector
// forms where the processor has them, the best first. Each form is a
// feature word to install with CNoxCpuFeatureOverride.
struct H2LowpassForm {
    const char* name;
    uint32_t featureFlags;
};

inline void PrintTo(const H2LowpassForm& form, std::ostream* out)
{
    *out << form.name;
}

inline std::vector<H2LowpassForm> H2LowpassForms()
{
    const uint32_t detected = NoxGetCpuFeatureFlags();
    std::vector<H2LowpassForm> forms = {{"scalar", detected & ~uint32_t(NoxCpuSSSE3 | NoxCpuSSE41)}};
    if ((detected & (NoxCpuSSSE3 | NoxCpuSSE41)) == (NoxCpuSSSE3 | NoxCpuSSE41)) {
        forms.push_back({"vector", detected});
        // Where the processor has AVX2 the vector form above runs it; the
        // SSE4.1 form still runs on processors without it.
        if (detected & NoxCpuAVX2)
            forms.push_back({"sse41", detected & ~uint32_t(NoxCpuAVX | NoxCpuAVX2)});
    }
    return forms;
}
