#pragma once

#include "engine/usb/chip/KX200_RxStatusRecord.h"

#include <cstdint>

// A second set of receiver status functions beside the receiver driver.
// They exchange nothing with the device: their only effects are on the
// record and short sleeps. Nothing in the system calls them.

// The start values (KX200_RxStatusRecord's defaults); the parent is cleared
// with the rest.
void KX200_RxStatus_Init(KX200_RxStatusRecord& record);
void KX200_RxStatus_InitAgain(KX200_RxStatusRecord& record);
// One pass; true when the video is on and no audio is flagged present.
bool KX200_RxStatus_Poll(KX200_RxStatusRecord& record);
// The refresh rate from the totals and clock factor: 100 with the rate
// stored, 0 (nothing stored) when a total below 2 wide, no lines or no clock
// factor leaves nothing to measure.
uint8_t KX200_RxStatus_EstimateRefresh(KX200_RxStatusRecord& record, uint16_t* rate);
int32_t KX200_RxStatus_ClearTiming(KX200_RxStatusRecord& record);
// Waits while no timing shows, at most 9 times 100 ms; 1 when the limit was
// reached.
int32_t KX200_RxStatus_WaitForTiming(KX200_RxStatusRecord& record);
void KX200_RxStatus_SetAudioState(KX200_RxStatusRecord& record, int32_t state);
void KX200_RxStatus_SetOutputPath(KX200_RxStatusRecord& record, int32_t value);
void KX200_RxStatus_SetMode(KX200_RxStatusRecord& record, int32_t value);
int32_t KX200_RxStatus_GetMode(const KX200_RxStatusRecord& record);

// The four version pairs.
int32_t KX200_RxStatus_GetDriverVersion(uint16_t* major, uint16_t* minor);
int32_t KX200_RxStatus_GetAudioVersion(uint16_t* major, uint16_t* minor);
int32_t KX200_RxStatus_GetVideoVersion(uint16_t* major, uint16_t* minor);
int32_t KX200_RxStatus_GetInterfaceVersion(uint16_t* major, uint16_t* minor);

// Flag steps.
int32_t KX200_RxStatus_SetAudioPresent(KX200_RxStatusRecord& record);
int32_t KX200_RxStatus_ClearAudioPresent(KX200_RxStatusRecord& record);
void KX200_RxStatus_ClearOutputPath(KX200_RxStatusRecord& record);
void KX200_RxStatus_ClearMode(KX200_RxStatusRecord& record);
void KX200_RxStatus_RestartAudio(KX200_RxStatusRecord& record);
void KX200_RxStatus_StopAudioWhileVideoOn(KX200_RxStatusRecord& record);
void KX200_RxStatus_MarkOutputChange(KX200_RxStatusRecord& record);
void KX200_RxStatus_ClearParentFlag(KX200_RxStatusRecord& record);
void KX200_RxStatus_Reset(KX200_RxStatusRecord& record);

// The audio request and its variant that enters the next state itself.
void KX200_RxStatus_RequestAudio(KX200_RxStatusRecord& record);
void KX200_RxStatus_RequestAudioAndEnter(KX200_RxStatusRecord& record);
// Clears the status bytes, sleeps 1 ms three times and sets bit 0 of
// byte 0.
void KX200_RxStatus_ReadAudioStatus(uint8_t* status);

// Small setters, getters and helpers.
void KX200_RxStatus_SetResetCountdown(KX200_RxStatusRecord& record, uint16_t value);
uint16_t KX200_RxStatus_GetResetCountdown(const KX200_RxStatusRecord& record);
void KX200_RxStatus_SetAudioCountdown(KX200_RxStatusRecord& record, uint16_t value);
uint16_t KX200_RxStatus_GetAudioCountdown(const KX200_RxStatusRecord& record);
void KX200_RxStatus_SetBoolean(KX200_RxStatusRecord& record, bool value);
bool KX200_RxStatus_GetBoolean(const KX200_RxStatusRecord& record);
int32_t KX200_RxStatus_GetValue(const KX200_RxStatusRecord& record);
// Clears bytes 3-6, then byte 6 = the low nibble of byte 2 and byte 7 its
// complement shifted to the high nibble.
void KX200_RxStatus_SplitNibble(uint8_t* bytes);
void KX200_RxStatus_ClearBuffer(uint8_t* buffer339);
void KX200_RxStatus_Sleep1(KX200_RxStatusRecord& record);
void KX200_RxStatus_Sleep2(KX200_RxStatusRecord& record);
void KX200_RxStatus_Sleep3();
void KX200_RxStatus_Sleep500();
void KX200_RxStatus_Nothing();
int32_t KX200_RxStatus_Zero();
int32_t KX200_RxStatus_Three();
int32_t KX200_RxStatus_NotSupported();
