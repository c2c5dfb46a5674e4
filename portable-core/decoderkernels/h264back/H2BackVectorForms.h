#pragma once

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"
#include "portable-core/decoderkernels/h264common/H2BackPicture.h"

#include <cstdint>

// The vector forms of the reconstruction kernels, each in its own file built
// for SSE4.1; the kernels of H2_BACK.h call them when the feature word has
// what they need, and run their scalar reference otherwise.
inline constexpr uint32_t kH2BackVectorFeatures = NoxCpuSSSE3 | NoxCpuSSE41;

inline bool H2BackUseVectorForm()
{
    return (NoxCpuInfo.featureFlags & kH2BackVectorFeatures) == kH2BackVectorFeatures;
}

int32_t VU_H2Back_ReconIntraSse41(H2BackParams* params);
int32_t VU_H2Back_ReconIntra_MbaffSse41(H2BackParams* params);
int32_t VU_H2Back_ReconInterSse41(H2BackParams* params);
int32_t VU_H2Back_ReconInter_MbaffSse41(H2BackParams* params);
int32_t VU_H2Back_ReconInterAvgSse41(H2BackParams* params);
int32_t VU_H2Back_ReconInterAvg_MbaffSse41(H2BackParams* params);
void VU_H2Deblock_FilterPictureSse41(H2BackPicture* picture);
// Built for AVX2; called where the processor also has AVX2.
void VU_H2Deblock_FilterPictureAvx2(H2BackPicture* picture);
