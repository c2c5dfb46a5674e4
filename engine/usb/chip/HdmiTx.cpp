#include "engine/usb/chip/HdmiTx.h"

#include "engine/usb/chip/HdmiTxState.h"
#include "engine/usb/chip/HdmiTxVicTable.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

namespace {

struct ModeRow {
    int32_t width;
    int32_t height;
    int32_t rate;
    uint8_t mode;
};

constexpr ModeRow kModes[] = {
    {720, 240, 60, 0},    {720, 288, 50, 1},    {1280, 720, 59, 2},   {1280, 720, 60, 2},   {1280, 720, 50, 3},
    {1920, 540, 60, 7},   {1920, 540, 50, 8},   {1920, 1080, 30, 9},  {1920, 1080, 25, 10}, {1920, 1080, 24, 11},
    {1920, 1080, 60, 14}, {1920, 1080, 50, 15}, {720, 480, 60, 16},   {720, 576, 50, 17},   {640, 480, 60, 18},
    {800, 600, 60, 19},   {1024, 768, 60, 20},  {1280, 1024, 59, 21}, {1280, 1024, 60, 21},
    // Other PC formats.
    {640, 480, 72, 25},   {640, 480, 75, 26},   {640, 480, 85, 27},   {720, 400, 85, 28},   {800, 600, 56, 29},
    {800, 600, 72, 30},   {800, 600, 75, 31},   {800, 600, 85, 32},   {1024, 600, 60, 33},  {1024, 768, 50, 34},
    {1024, 768, 70, 35},  {1024, 768, 75, 37},  {1024, 768, 85, 38},  {1152, 864, 75, 39},  {1280, 768, 60, 40},
    {1280, 960, 60, 42},  {1360, 768, 60, 44},  {1360, 768, 61, 44},  {1440, 900, 60, 45},  {1400, 1050, 60, 46},
    {1280, 800, 60, 53},  {1440, 540, 50, 58},
};

} // namespace

uint8_t HdmiTx_ModeFromFormat(int32_t inputType, int32_t width, int32_t height, int32_t rate)
{
    if (inputType == 5 || inputType == 6) {
        if (width == 720 && height == 240 && rate == 60)
            return kHdmiTxModeDecoder480i;
        if (width == 720 && height == 288 && rate == 50)
            return kHdmiTxModeDecoder576i;
    }
    for (const ModeRow& row : kModes)
        if (row.width == width && row.height == height && row.rate == rate)
            return row.mode;
    return (width != 0 && height != 0 && rate != 0) ? kHdmiTxModeOtherFormat : kHdmiTxModeNoVideo;
}

void HdmiTx_Detect(HdmiTxState& tx)
{
    tx.state = 0;
    tx.chipVariant = 0;
    if (!tx.chipContext)
        return;
    KX200_ChipContext& context = *tx.chipContext;
    const uint8_t id1 = KX200_ReadTxReg(context, 1);
    const uint8_t id2 = KX200_ReadTxReg(context, 2);
    const uint8_t id3 = KX200_ReadTxReg(context, 3);
    const uint8_t reg5 = KX200_ReadTxReg(context, 5);
    if (id1 == 0x49 && id2 == 0x12 && id3 == 0x16)
        tx.chipVariant = 2;
    else if (id1 == 0xCA && id2 == 0x11 && id3 == 0x16 && (reg5 & 0x20))
        tx.chipVariant = 1;
    else
        return;
    KX200_WriteTxReg(context, 5, 0);
    tx.audioRegisterValues[0] = 1;
    KX200_WriteTxReg(context, 4, 0x3D);
    KX200_DelayMs(5);
    KX200_WriteTxReg(context, 4, 0x1D);
    KX200_WriteTxReg(context, 97, 0x30);
    KX200_WriteTxReg(context, 9, 0xB2);
    KX200_WriteTxReg(context, 10, 0xF8);
    KX200_WriteTxReg(context, 11, 0x37);
    for (uint8_t reg = 201; reg <= 208; ++reg)
        KX200_WriteTxReg(context, reg, 0);
}

int32_t HdmiTx_IsOutputSettled(HdmiTxState& tx)
{
    if (tx.state == 0)
        return 1;
    const int row = tx.modeRow;
    const uint8_t vic = row >= 0 && row < kHdmiTxVicRowCount ? kHdmiTxVicTable[row].vic : 0;
    if (tx.state == 6 && tx.currentMode != kHdmiTxModeNoVideo && tx.currentMode == tx.lastAppliedMode &&
        vic == tx.lastAppliedVIC)
        return 1;
    if (!tx.chipContext)
        return 0;
    return (KX200_ReadTxReg(*tx.chipContext, 14) & 0x80) ? 0 : 1;
}
