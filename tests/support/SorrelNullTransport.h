#pragma once

#include "engine/usb/transport/KX200_Transport.h"

#include <cstdint>

// A chip transport that answers every control transfer with success and
// never reads: for driving the Sorrel stream parser and reader client on a
// chip context without a device.
class SorrelNullTransport : public KX200_Transport {
public:
    int32_t ControlTransfer(uint8_t, uint16_t, uint16_t, uint8_t*, uint16_t, bool, uint32_t*) override { return 0; }
    void StopInterruptRead() override {}
    void StartInterruptRead() override {}
    bool IsInterruptReadPending() override { return false; }
    bool IsInterruptReadArmed() override { return false; }
    bool StartInterruptThread() override { return true; }
    bool StopInterruptThread() override { return true; }
};
