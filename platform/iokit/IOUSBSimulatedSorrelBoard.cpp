/*
 * Make turns a board kind into USB IDs and chip settings, and ApplyTo hands those settings to a
 * fabric. Kinds that name no transmitter keep it Absent.
 */
#include "platform/iokit/IOUSBSimulatedSorrelBoard.h"

IOUSBSimulatedSorrelBoard IOUSBSimulatedSorrelBoard::Make(IOUSBSimulatedSorrelBoardKind kind, uint16_t makerVendorID)
{
    IOUSBSimulatedSorrelBoard board;
    // Stands for Generation4, Reference and Unknown; the other kinds overwrite it with a fixed
    // vendor.
    board.vendorID = makerVendorID;
    switch (kind) {
    case IOUSBSimulatedSorrelBoardKind::Generation4:
        board.productID = 118;
        break;
    case IOUSBSimulatedSorrelBoardKind::Reference:
        board.productID = 94;
        board.transmitter = IOUSBSimulatedSorrelFabric::TransmitterVariant::Variant2;
        break;
    case IOUSBSimulatedSorrelBoardKind::Codec1329:
        board.vendorID = 4452;
        board.productID = 1329;
        break;
    case IOUSBSimulatedSorrelBoardKind::Codec1330:
        board.vendorID = 4452;
        board.productID = 1330;
        board.transmitter = IOUSBSimulatedSorrelFabric::TransmitterVariant::Variant1;
        break;
    case IOUSBSimulatedSorrelBoardKind::Serial1328:
        board.vendorID = 4452;
        board.productID = 1328;
        board.serialRequest = true;
        break;
    // Same IDs as Serial1328. The difference is serialRequest, which stays false here.
    case IOUSBSimulatedSorrelBoardKind::Serial1328Bitbang:
        board.vendorID = 4452;
        board.productID = 1328;
        break;
    case IOUSBSimulatedSorrelBoardKind::AltIdentity:
        board.vendorID = 1482;
        board.productID = 2305;
        break;
    case IOUSBSimulatedSorrelBoardKind::Unknown:
        board.productID = 4000;
        break;
    }
    return board;
}

void IOUSBSimulatedSorrelBoard::ApplyTo(IOUSBSimulatedSorrelFabric& fabric) const
{
    fabric.serialRequestAnswered = serialRequest;
    fabric.SetTransmitter(transmitter);
    // Make leaves scriptRequests true, so these stalls apply when a caller has cleared it. The
    // codes are appended: applying a board twice lists them twice.
    if (!scriptRequests) {
        fabric.stalledRequests.push_back(0xC5);
        fabric.stalledRequests.push_back(0xC6);
    }
}
