#pragma once

// The chip context of a codec board over the real transport and the
// simulated board's fabric, with delays recorded instead of slept.

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/SorrelRTUSBInterface.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "platform/iokit/IOUSBSimulatedSorrelFabric.h"

#include "SimulatedSorrelPipes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SimulatedChipBoard {
    explicit SimulatedChipBoard(KX200_BoardIdentity boardIdentity = {0, 0, 94, kKTAVMakerUSBVendorID})
        : identity(boardIdentity)
    {
        KX200_DelayTesting::SetRecorder([this](KX200_DelayTesting::SleepKind kind, int64_t amount) {
            delays.push_back(kind == KX200_DelayTesting::SleepKind::Microseconds ? amount * 1000 : amount);
        });
        context.identity = &identity;
        context.receiver->tx.chipContext = &context;
    }
    ~SimulatedChipBoard() { KX200_DelayTesting::SetRecorder({}); }

    HdmiTxState& Tx() { return context.receiver->tx; }

    SimulatedSorrelPipes pipes;
    IOUSBSimulatedSorrelFabric fabric{pipes.Pipes()};
    std::shared_ptr<SorrelRTUSBInterface> transport =
        std::make_shared<SorrelRTUSBInterface>(pipes.streaming.get(), pipes.interrupt.get());
    KX200_BoardIdentity identity;
    KX200_ChipContext context{transport};
    // Every delay asked for, in nanoseconds.
    std::vector<int64_t> delays;
};
