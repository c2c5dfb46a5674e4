#pragma once

#include <cstdint>

// The pass-through transmitter driver.

inline constexpr uint8_t kHdmiTxModeOtherFormat = 66;
inline constexpr uint8_t kHdmiTxModeNoVideo = 68;
inline constexpr uint8_t kHdmiTxModeDecoder480i = 69;
inline constexpr uint8_t kHdmiTxModeDecoder576i = 70;

// Transmitter states.
enum HdmiTxStateCode : int32_t {
    kHdmiTxUnplugged = 0,
    kHdmiTxPlugged = 1,
    kHdmiTxWaitForMode = 2,
    kHdmiTxWaitForStable = 3,
    kHdmiTxSetupVideo = 4,
    kHdmiTxSetupAudio = 5,
    kHdmiTxVideoOn = 6,
};

struct HdmiTxState;
struct KX200_ChipContext;

// Opens the context's transmitter: detects and initialises it when no
// variant is known yet, loads the clock generator and shows no video.
// Returns the state reached.
int32_t HdmiTx_Open(KX200_ChipContext& context);
// Drives the output for an input mode (0-70; 68 no video): follows hot
// plug, reads the display's EDID, programs video, infoframes and audio.
// Returns the state reached, 0 without a transmitter or when the input is
// not ready for a new mode.
int32_t HdmiTx_SetVideoMode(HdmiTxState& tx, uint8_t mode);

// Finds the transmitter by its id registers (variant 1 or 2; 0 none) and
// initialises it; the state goes back to 0 (unplugged).
void HdmiTx_Detect(HdmiTxState& tx);
// 1 when the output needs no more attention.
int32_t HdmiTx_IsOutputSettled(HdmiTxState& tx);

// The output mode for an input format (rate in whole Hz): a table mode, 66
// for any other format with a size and rate, 68 without one. The SD
// decoder inputs (types 5 and 6) give 69 and 70 for their two formats.
uint8_t HdmiTx_ModeFromFormat(int32_t inputType, int32_t width, int32_t height, int32_t rate);
// The VIC a mode is sent with (0 for modes without one).
uint8_t HdmiTx_VicForMode(uint8_t mode);

// Steps of the video mode set-up, also driven by the state machine.
void HdmiTx_ServiceInterrupts(HdmiTxState& tx);
void HdmiTx_RunStateMachine(HdmiTxState& tx);
bool HdmiTx_InputReady(HdmiTxState& tx, uint8_t mode);
void HdmiTx_SetupVideo(HdmiTxState& tx);
void HdmiTx_SetColorConversion(HdmiTxState& tx);
void HdmiTx_SetAviInfoFrame(HdmiTxState& tx);
void HdmiTx_SetupAfe(HdmiTxState& tx, bool highSpeed);
void HdmiTx_Mute(HdmiTxState& tx);
void HdmiTx_Unmute(HdmiTxState& tx);

// EDID. A base block must sum to 0, carry the fixed header and show a
// digital input (or the receiver sense bit must be set); up to 4 extension
// blocks follow, CEA blocks parsed until one carries the HDMI vendor block.
bool HdmiTx_ReadEdid(HdmiTxState& tx);
// count bytes from the display's EDID at segment and offset, in chunks of
// at most 32 through the DDC FIFO.
bool HdmiTx_ReadEdidBlock(HdmiTxState& tx, uint8_t segment, uint8_t offset, uint8_t* buffer, uint32_t count);
// Checks a base block as HdmiTx_ReadEdid does (receiver sense aside).
bool HdmiTx_IsValidBaseBlock(const uint8_t block[128], bool receiverSense);
// Parses a CEA extension block (tag 2, revision 3) into the record's
// summary: flags, audio descriptors, vendor OUI. False for other blocks.
bool HdmiTx_ParseCeaBlock(HdmiTxState& tx, const uint8_t block[128]);
// Waits for the DDC in steps of stepMs (up to 200): false on an error or
// time-out.
bool HdmiTx_WaitDdc(HdmiTxState& tx, int stepMs);
void HdmiTx_AbortDdc(HdmiTxState& tx);

// Audio.
void HdmiTx_SetAudioFromEdid(HdmiTxState& tx);
void HdmiTx_SetupAudio(HdmiTxState& tx);
// The N value of audio clock regeneration for a pixel clock (Hz) and rate.
uint32_t HdmiTx_AudioN(HdmiTxState& tx, uint32_t pixelClockHz, int32_t rate);
void HdmiTx_SetAudioN(HdmiTxState& tx, uint32_t pixelClockHz, int32_t rate);
// The input's frame rate class in 0.01 Hz (5000, 2500, 6000, 5994, ...).
int32_t HdmiTx_GetFrameRate(HdmiTxState& tx);
// False (nothing written) for bit counts other than 16, 18, 20 and 24.
bool HdmiTx_SetAudioFormat(HdmiTxState& tx, int32_t channels, uint8_t enableMask, int32_t rate, int32_t bits);
void HdmiTx_SetAudioInfoFrame(HdmiTxState& tx);

// Present but uncalled.
uint8_t HdmiTx_ReadRegister(HdmiTxState& tx, uint8_t reg);
bool HdmiTx_WriteRegister(HdmiTxState& tx, uint8_t reg, uint8_t value);
bool HdmiTx_ReadRegisters(HdmiTxState& tx, uint8_t reg, uint8_t* buffer, uint32_t count);
bool HdmiTx_WriteRegisters(HdmiTxState& tx, uint8_t reg, const uint8_t* bytes, uint32_t count);
void HdmiTx_InitDefaultsAgain(HdmiTxState& tx);
void HdmiTx_SetChipContext(HdmiTxState& tx, KX200_ChipContext* context);
// Repeats the detection of HdmiTx_Open; true when a chip was found.
bool HdmiTx_Reset(HdmiTxState& tx);
bool HdmiTx_IsInterruptPending(HdmiTxState& tx);
void HdmiTx_ClearFifo(HdmiTxState& tx);
void HdmiTx_ClearFifoAlt(HdmiTxState& tx);
void HdmiTx_SelectDdcMaster(HdmiTxState& tx, bool on);
void HdmiTx_ClearRegister5(HdmiTxState& tx);
void HdmiTx_ClearBankAndAfe(HdmiTxState& tx);
// The row of rows 0-36 with the VIC, -1 when none.
int32_t HdmiTx_FindVicRow(uint8_t vic);
// Code 0 both off, 1 both on, 2 timing generator only, 3 alternate timing
// only; redoes the video set-up on a change.
void HdmiTx_SetTimingFlags(HdmiTxState& tx, int32_t code);
bool HdmiTx_ReadEdidBlockNumber(HdmiTxState& tx, uint32_t number, uint8_t buffer[128]);
void HdmiTx_SetVendorInfoFrame(HdmiTxState& tx, const uint8_t payload[25]);
void HdmiTx_SetShortInfoFrame(HdmiTxState& tx, const uint8_t payload[5]);
int32_t HdmiTx_ReturnZero(HdmiTxState& tx);
int32_t HdmiTx_ReturnOne(HdmiTxState& tx);
void HdmiTx_Nothing(HdmiTxState& tx);
