#pragma once

// The fixture of the test-source tests: the engine manager's unit lists
// clean, a RAM pool, the test sources and the level meter stand-in
// registered, and the process-wide tone, colour and seed state at their start.

#include "engine/devices/testing/KTAVTestSourcesTesting.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "tests/support/KTAVScopedTestSourceUnits.h"
#include "tests/support/KTAVTestSourceUnits.h"

class KTAVTestSourcesTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        if (!mManager->GetMemoryPoolRAM())
            mManager->CreateMemoryPoolRAM();
        KTAVTestSourcesTesting::SetSampleCounter(0);
        KTAVTestSourcesTesting::ResetFrequencySeed();
        KTAVTestSourcesTesting::ResetVideoAnimation();
    }
    void TearDown() override
    {
        KTAVManagerTesting::Reset();
        KTAVManagerUnitsTest::TearDown();
    }

    KTAVManager* const mManager = KTAVManager::GetInstance();
    KTAVScopedTestSourceUnits mSourceUnits;
};
