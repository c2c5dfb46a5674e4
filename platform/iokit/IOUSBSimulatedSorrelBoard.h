#pragma once

#include "platform/iokit/IOUSBSimulatedSorrelFabric.h"

#include <cstdint>

// The boards a simulated Sorrel device can be: its USB identity and which
// chips and requests it has.
enum class IOUSBSimulatedSorrelBoardKind {
    // Generation 4 (product 118): the controller at the command port.
    Generation4,
    // The listed reference board (product 94) with receiver, system
    // controller, codec, clock generator and transmitter.
    Reference,
    Codec1329,
    Codec1330,
    // The serial-decoder board, with or without request 0xC3.
    Serial1328,
    Serial1328Bitbang,
    // Vendor 1482, product 2305.
    AltIdentity,
    Unknown,
};

struct IOUSBSimulatedSorrelBoard {
    uint16_t vendorID = 0;
    uint16_t productID = 0;
    bool serialRequest = false;
    // Requests 0xC5 and 0xC6 accepted (else they stall).
    bool scriptRequests = true;
    IOUSBSimulatedSorrelFabric::TransmitterVariant transmitter = IOUSBSimulatedSorrelFabric::TransmitterVariant::Absent;

    // makerVendorID is the maker's vendor id, which the simulation does not
    // fix itself.
    static IOUSBSimulatedSorrelBoard Make(IOUSBSimulatedSorrelBoardKind kind, uint16_t makerVendorID);
    // Sets the fabric's chips and request answers up for this board.
    void ApplyTo(IOUSBSimulatedSorrelFabric& fabric) const;
};
