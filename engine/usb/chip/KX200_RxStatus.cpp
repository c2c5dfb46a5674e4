#include "engine/usb/chip/KX200_RxStatus.h"

#include "engine/usb/chip/KX200_Delay.h"

#include <cstring>

namespace {

constexpr uint8_t kStartRateCode = 14;

void Reclassify(KX200_RxStatusRecord& record)
{
    record.formatFlags &= static_cast<uint8_t>(~0x13);
    if (record.activeWidth == 1920 || (record.activeWidth == 1280 && record.activeHeight == 720))
        record.formatFlags |= 0x10;
}

void EnterAudioOn(KX200_RxStatusRecord& record)
{
    record.audioState = 4;
    record.audioCountdown = 5;
    if (record.audioPresent)
        record.audioRepeatCount = 13;
}

uint8_t NextRateCode(uint8_t code)
{
    switch (code) {
    case 0:
        return 3;
    case 3:
        return 10;
    case 10:
        return 14;
    case 14:
        return 2;
    case 2:
        return 0;
    default:
        return 2;
    }
}

void Sleep1() { KX200_DelayMs(1); }

} // namespace

void KX200_RxStatus_Init(KX200_RxStatusRecord& record)
{
    record = KX200_RxStatusRecord{};
}

void KX200_RxStatus_InitAgain(KX200_RxStatusRecord& record)
{
    KX200_RxStatus_Init(record);
}

void KX200_RxStatus_ReadAudioStatus(uint8_t* status)
{
    std::memset(status, 0, 3);
    for (int i = 0; i < 3; ++i)
        Sleep1();
    status[0] |= 0x01;
}

void KX200_RxStatus_RequestAudio(KX200_RxStatusRecord& record)
{
    KX200_RxStatus_ReadAudioStatus(record.audioStatus);
    const uint8_t status = record.audioStatus[0];
    if (!(status & 0x80)) {
        record.audioRetryCount = 0;
        record.sampleRateCode = kStartRateCode;
        return;
    }
    if (!(status & 0x60) && ++record.audioRetryCount == 11) {
        record.audioRetryCount = 0;
        record.sampleRateCode = NextRateCode(record.sampleRateCode);
    }
    for (int i = 0; i < 3; ++i)
        Sleep1();
    record.audioState = 3;
    record.audioCountdown = 1;
}

void KX200_RxStatus_RequestAudioAndEnter(KX200_RxStatusRecord& record)
{
    KX200_RxStatus_RequestAudio(record);
    KX200_DelayMs(5);
    if (record.audioStatus[0] & 0x80)
        EnterAudioOn(record);
    else
        record.audioState = 1;
}

bool KX200_RxStatus_Poll(KX200_RxStatusRecord& record)
{
    if (record.videoState == 7 && record.parent)
        record.parent->flag = 0;

    if (record.pollCounter > 14) {
        Sleep1();
        record.pollCounter = 0;
    }
    if (record.videoState == 1) {
        Sleep1();
        record.pollCounter = 0;
    }
    if (record.videoState == 2 && record.resetCountdown > 0)
        --record.resetCountdown;

    if (record.audioPresent == 1) {
        if (record.audioRepeatCount != 0 && record.audioState == 4) {
            --record.audioRepeatCount;
            record.audioPresent = 0;
        }
        record.audioFlag = 0;
    }

    switch (record.audioState) {
    case 4: {
        uint8_t scratch[3];
        KX200_RxStatus_ReadAudioStatus(scratch);
        if (scratch[0] != record.audioStatus[0]) {
            record.audioRetryCount = 0;
            record.sampleRateCode = kStartRateCode;
            record.audioState = 1;
            break;
        }
        if (record.audioCountdown > 0 && --record.audioCountdown == 0)
            record.audioRetryCount = 0;
        break;
    }
    case 3:
        if (record.audioCountdown > 0)
            --record.audioCountdown;
        if (record.audioCountdown == 0)
            EnterAudioOn(record);
        break;
    case 1:
        KX200_RxStatus_RequestAudio(record);
        break;
    default:
        break;
    }

    if (record.videoState == 6) {
        KX200_DelayMs(2);
        KX200_RxStatus_ClearTiming(record);
        const uint8_t before = record.pollCounter++;
        if (before % 32 == 30) {
            Sleep1();
            record.pollCounter = 0;
        } else if (before % 8 == 6) {
            Sleep1();
        }
    }
    return record.videoState == 7 && record.audioPresent == 0;
}

uint8_t KX200_RxStatus_EstimateRefresh(KX200_RxStatusRecord& record, uint16_t* rate)
{
    // Half the total width is the divisor: below 2 there is nothing to divide by.
    if (record.totalWidth < 2 || record.totalHeight == 0 || record.clockFactor == 0 || !rate)
        return 0;
    const uint64_t r = (1728000000ull / (record.totalWidth / 2u)) * 100u /
                       (static_cast<uint64_t>(record.clockFactor) * record.totalHeight);
    uint64_t n = r / 100;
    if (r % 100 > 20)
        ++n;
    const uint16_t tw = record.totalWidth;
    const uint16_t th = record.totalHeight;
    const uint16_t w = record.activeWidth;
    const uint16_t h = record.activeHeight;
    uint16_t stored = 0;
    if (h == 1080 && tw == 2750 && r <= 2599) {
        stored = 24;
    } else if (h == 600 && tw == 1024 && r >= 5401 && r <= 5799) {
        stored = 56;
    } else if (r >= 4701 && r <= 4899) {
        const bool tvFormat = (w == 1920 && h == 1080) || (w == 720 && h == 480) || (w == 1280 && h == 720);
        stored = (record.timingFlags & 0x01) && tvFormat ? 50 : 48;
    } else if (r >= 7001 && r <= 7399 && ((tw == 832 && th == 520) || (tw == 1040 && th == 666))) {
        stored = 72;
    } else if (th == 1072 && tw == 1728 && r >= 8476 && r <= 8884) {
        stored = 85;
    } else {
        const auto whole = static_cast<uint8_t>(n);
        const uint8_t remainder = whole % 5;
        stored = static_cast<uint8_t>(remainder <= 2 ? whole - remainder : whole + (5 - remainder));
    }
    *rate = stored;
    return 100;
}

int32_t KX200_RxStatus_ClearTiming(KX200_RxStatusRecord& record)
{
    record.activeWidth = 0;
    record.activeHeight = 0;
    record.totalWidth = 0;
    record.totalHeight = 0;
    record.clockFactor = 0;
    std::memset(record.cleared, 0, sizeof record.cleared);
    record.spareByte = 0;
    record.timingFlags |= 0x01;
    record.timingTag = 1234;
    return 0;
}

int32_t KX200_RxStatus_WaitForTiming(KX200_RxStatusRecord& record)
{
    for (int waits = 0; record.activeWidth == 0 && record.totalWidth <= 4 && record.activeHeight <= 10; ++waits) {
        if (waits == 9)
            return 1;
        KX200_DelayMs(100);
    }
    return 0;
}

void KX200_RxStatus_SetAudioState(KX200_RxStatusRecord& record, int32_t state)
{
    record.audioState = state;
    if (state == 4)
        EnterAudioOn(record);
    else if (state == 3)
        record.audioCountdown = 1;
}

void KX200_RxStatus_SetOutputPath(KX200_RxStatusRecord& record, int32_t value)
{
    const uint8_t path = value == 1 ? 1 : value == 2 ? 2 : 0;
    record.formatFlags = static_cast<uint8_t>((record.formatFlags & ~0x03) | path);
}

void KX200_RxStatus_SetMode(KX200_RxStatusRecord& record, int32_t value)
{
    record.modeWord = static_cast<uint16_t>((record.modeWord & ~0x0300) | ((value & 0x03) << 8));
    if (record.videoState == 7)
        Reclassify(record);
}

int32_t KX200_RxStatus_GetMode(const KX200_RxStatusRecord& record)
{
    return (record.modeWord >> 8) & 0x03;
}

namespace {

int32_t FillVersion(uint16_t* major, uint16_t* minor, uint16_t a, uint16_t b, int32_t filled, int32_t missing)
{
    if (!major || !minor)
        return missing;
    *major = a;
    *minor = b;
    return filled;
}

} // namespace

int32_t KX200_RxStatus_GetDriverVersion(uint16_t* major, uint16_t* minor)
{
    return FillVersion(major, minor, 2, 13, 0, 1);
}

int32_t KX200_RxStatus_GetAudioVersion(uint16_t* major, uint16_t* minor)
{
    return FillVersion(major, minor, 4, 10, 1, 0);
}

int32_t KX200_RxStatus_GetVideoVersion(uint16_t* major, uint16_t* minor)
{
    return FillVersion(major, minor, 5, 10, 1, 0);
}

int32_t KX200_RxStatus_GetInterfaceVersion(uint16_t* major, uint16_t* minor)
{
    return FillVersion(major, minor, 1, 8, 1, 0);
}

int32_t KX200_RxStatus_SetAudioPresent(KX200_RxStatusRecord& record)
{
    record.audioPresent = 1;
    record.flag1 = 1;
    record.spareByte = 0;
    return 1;
}

int32_t KX200_RxStatus_ClearAudioPresent(KX200_RxStatusRecord& record)
{
    record.audioPresent = 0;
    record.flag1 = 0;
    record.spareByte = 0;
    return 0;
}

void KX200_RxStatus_ClearOutputPath(KX200_RxStatusRecord& record)
{
    record.formatFlags &= static_cast<uint8_t>(~0x03);
    record.flagByte = 0;
}

void KX200_RxStatus_ClearMode(KX200_RxStatusRecord& record)
{
    record.modeWord &= static_cast<uint16_t>(~0x0300);
    record.flag2 = 0;
}

void KX200_RxStatus_RestartAudio(KX200_RxStatusRecord& record)
{
    if (record.audioState != 0)
        record.audioState = 1;
}

void KX200_RxStatus_StopAudioWhileVideoOn(KX200_RxStatusRecord& record)
{
    if (record.videoState != 7)
        return;
    record.audioState = 0;
    record.audioFlag = 0;
    Reclassify(record);
}

void KX200_RxStatus_MarkOutputChange(KX200_RxStatusRecord& record)
{
    record.flag2 = 1;
    if (record.videoState == 7)
        record.formatFlags &= static_cast<uint8_t>(~0x03);
    record.flagByte = 0;
    record.fields[0] = 0;
}

void KX200_RxStatus_ClearParentFlag(KX200_RxStatusRecord& record)
{
    if (record.videoState == 7 && record.parent)
        record.parent->flag = 0;
}

void KX200_RxStatus_Reset(KX200_RxStatusRecord& record)
{
    if (!record.parent)
        return;
    KX200_DelayMs(2);
    record.modeWord &= static_cast<uint16_t>(~0x0300);
    record.flag2 = 0;
    record.spareByte = 0;
    KX200_DelayMs(200);
    KX200_DelayMs(1);
    KX200_DelayMs(500);
    record.value0 = 1;
    record.value1 = 1;
}

void KX200_RxStatus_SetResetCountdown(KX200_RxStatusRecord& record, uint16_t value)
{
    record.resetCountdown = value;
}

uint16_t KX200_RxStatus_GetResetCountdown(const KX200_RxStatusRecord& record)
{
    return record.resetCountdown;
}

void KX200_RxStatus_SetAudioCountdown(KX200_RxStatusRecord& record, uint16_t value)
{
    record.audioCountdown = value;
}

uint16_t KX200_RxStatus_GetAudioCountdown(const KX200_RxStatusRecord& record)
{
    return record.audioCountdown;
}

void KX200_RxStatus_SetBoolean(KX200_RxStatusRecord& record, bool value)
{
    record.boolean = value;
}

bool KX200_RxStatus_GetBoolean(const KX200_RxStatusRecord& record)
{
    return record.boolean;
}

int32_t KX200_RxStatus_GetValue(const KX200_RxStatusRecord& record)
{
    return record.value0;
}

void KX200_RxStatus_SplitNibble(uint8_t* bytes)
{
    std::memset(bytes + 3, 0, 4);
    const uint8_t nibble = bytes[2] & 0x0F;
    bytes[6] = nibble;
    bytes[7] = static_cast<uint8_t>((~nibble & 0x0F) << 4);
}

void KX200_RxStatus_ClearBuffer(uint8_t* buffer339)
{
    std::memset(buffer339, 0, 339);
}

void KX200_RxStatus_Sleep1(KX200_RxStatusRecord& record)
{
    Sleep1();
    record.pollCounter = 0;
}

void KX200_RxStatus_Sleep2(KX200_RxStatusRecord& record)
{
    KX200_DelayMs(2);
    record.pollCounter = 0;
}

void KX200_RxStatus_Sleep3()
{
    KX200_DelayMs(3);
}

void KX200_RxStatus_Sleep500()
{
    KX200_DelayMs(500);
}

void KX200_RxStatus_Nothing() {}

int32_t KX200_RxStatus_Zero()
{
    return 0;
}

int32_t KX200_RxStatus_Three()
{
    return 3;
}

int32_t KX200_RxStatus_NotSupported()
{
    return 0xFFFD;
}
