#pragma once

#include <cstdint>

// The one road from the capture chip code to the hardware: vendor control
// transfers on the default pipe and a one-byte interrupt read serviced by
// its own thread.
class KX200_Transport {
public:
    virtual ~KX200_Transport();

    // One transfer, no retry. Returns the platform status (0 success, any
    // negative value a failure); transferred, when given, receives the bytes
    // moved, also on failure.
    virtual int32_t ControlTransfer(uint8_t request, uint16_t index, uint16_t value, uint8_t* data,
                                    uint16_t length, bool hostToDevice, uint32_t* transferred) = 0;
    virtual void StopInterruptRead() = 0;
    virtual void StartInterruptRead() = 0;
    virtual bool IsInterruptReadPending() = 0;
    virtual bool IsInterruptReadArmed() = 0;
    virtual bool StartInterruptThread() = 0;
    virtual bool StopInterruptThread() = 0;
    // The USB identity of the device behind the transport; 0 when unknown.
    virtual uint16_t GetVendorID() { return 0; }
    virtual uint16_t GetProductID() { return 0; }
};
