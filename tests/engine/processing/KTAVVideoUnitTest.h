#pragma once

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// The video units on two software GPUs: "GPU A" (ID 0, device 0) and "GPU B"
// (ID 0x30, device 1). After every test no copy resources may be left on
// either device.
class KTAVVideoUnitTest : public KTAVManagerUnitsTest {
protected:
    static constexpr int64_t kGPUA = 0;
    static constexpr int64_t kGPUB = 0x30;

    void TearDown() override
    {
        KTAVManagerUnitsTest::TearDown();
        MTLSoftwareGPUTesting::FailOperation(0, MTLSoftwareGPUOperation::CopyToRAM, 0);
        MTLSoftwareGPUTesting::FailOperation(0, MTLSoftwareGPUOperation::CopyFromRAM, 0);
        MTLSoftwareGPUTesting::FailOperation(0, MTLSoftwareGPUOperation::ConvertHDRToSDR, 0);
        MTLSoftwareGPUTesting::FailOperation(1, MTLSoftwareGPUOperation::CopyToRAM, 0);
        EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(0), 0);
        EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(1), 0);
    }

    static KTAVVideoFormat Format(KTAVFourCC fourCC = KTAVMakeFourCC("NV12"), int32_t colorValue = 709)
    {
        return KTAVVideoFormat(KTAVVideoFormat::MakeSize(64, 32), fourCC, colorValue, 60.0);
    }

    // A RAM picture whose bytes count up from seed.
    static std::shared_ptr<KTAVVideoBuffer> Picture(int64_t timestampUs, uint8_t seed = 1,
                                                    const KTAVVideoFormat& format = Format())
    {
        auto picture = KTAVVideoBuffer::GetVideoBuffer_RAM("camera", format, 0, false);
        std::shared_ptr<KTAVBufferRAM> ram;
        {
            KTAVMediaBufferWriteLock lock(picture, &ram);
            for (int64_t i = 0; i < ram->GetSize(); ++i)
                ram->GetData()[i] = static_cast<uint8_t>(seed + i);
        }
        picture->SetTimestamp(KTAVTimestamp(timestampUs));
        picture->SetDuration(KTAVDuration(16667));
        return picture;
    }

    static std::shared_ptr<KTAVVideoBuffer> OnGPU(const std::shared_ptr<KTAVVideoBuffer>& picture, int64_t gpuID)
    {
        KTAVMediaBufferPtr copy;
        EXPECT_TRUE(picture->CopyToGPU(-1, static_cast<uint64_t>(gpuID), KTAVBufferGPUConfig::GPUBufferTypeDefault,
                                       &copy)
                        .Succeeded());
        return std::dynamic_pointer_cast<KTAVVideoBuffer>(copy);
    }

    // The picture's bytes, downloaded when it lies on a GPU.
    static std::vector<uint8_t> Bytes(const KTAVMediaBufferPtr& buffer)
    {
        KTAVMediaBufferPtr ramCopy = buffer;
        if (buffer->IsGPUBuffer()) {
            auto video = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer);
            if (!video || !video->CopyToRAM(-1, &ramCopy).Succeeded())
                return {};
        }
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(ramCopy, &ram);
        if (!lock.IsLocked())
            return {};
        return std::vector<uint8_t>(ram->GetData(), ram->GetData() + ram->GetSize());
    }

    // The GPU id of GPU storage, -1 for RAM.
    static int64_t StorageGPU(const KTAVMediaBufferPtr& buffer)
    {
        uint64_t id = 0;
        return buffer->GetGPUStorageID(&id).Succeeded() ? static_cast<int64_t>(id) : -1;
    }

    // A registered pipeline on a GPU that owns unit.
    std::shared_ptr<KTAVTestPipeline> PipelineOwning(const KTAVUnitPtr& unit, int64_t gpuID)
    {
        auto pipeline = std::make_shared<KTAVTestPipeline>();
        EXPECT_TRUE(KTAVManager::GetInstance()->RegisterUnit(pipeline).Succeeded());
        pipeline->SetGPU(mEnvironment.GetGPU(gpuID));
        unit->SetOwner(pipeline);
        pipeline->AddChildUnit(unit);
        return pipeline;
    }

    KTAVSoftwareGPUEnvironment mEnvironment{{{"GPU A", 0x20, false, "AppleIntelKBLGraphics", true},
                                             {"GPU B", 0x30, false, "AMDRadeonX6000", true}}};
};
