/*
 * Builds a list of four-byte register entries for the current input type and sends it to the
 * device as one request, in a converted or plain layout depending on the receiver's capability
 * flags. The script is tied to the interrupt read: it is loaded before that read starts, and an
 * empty script is sent when it is withdrawn. The host access mark in the context brackets work
 * during which the script is emptied and KX200_RefreshRegisterScript must leave things alone.
 */
#include "engine/usb/chip/KX200_RegisterScript.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Copied byte for byte into the script, so it must stay four single bytes without padding. Bits
// 6-7 of kindBank hold the kind, bits 0-5 the receiver bank; in device entries, extra is the bus
// address of the chip.
struct Entry {
    uint8_t reg;
    uint8_t kindBank;
    uint8_t value;
    uint8_t extra;
};

constexpr uint8_t Banked(uint8_t bank)
{
    return static_cast<uint8_t>(kKX200ScriptKindBanked << 6 | bank);
}
constexpr uint8_t kDevice = kKX200ScriptKindDevice << 6;
constexpr uint8_t kSerial = kKX200ScriptKindSerial << 6;

// An entry such as 0x0B, bank 2, 0xDF names the register first and its value third. The last entry
// goes to the transmitter and so has no place in the converted layout, which then carries 9 of
// these 10.
const std::vector<Entry> kDigitalListed = {
    {0x55, Banked(0), 0x3C, 0}, {0x6A, Banked(0), 0x0F, 0}, {0x6B, Banked(0), 0xFE, 0}, {0x01, Banked(1), 0x07, 0},
    {0x0B, Banked(2), 0xDF, 0}, {0x0C, Banked(2), 0x3F, 0}, {0x0E, Banked(2), 0x08, 0}, {0x48, Banked(2), 0x60, 0},
    {0x9B, Banked(2), 0xF0, 0}, {0x0E, kDevice, 0x80, kKX200Transmitter},
};
const std::vector<Entry> kDigitalOther = {
    {0x55, Banked(0), 0x3C, 0}, {0x6A, Banked(0), 0x0F, 0}, {0x6B, Banked(0), 0xFE, 0}, {0x57, Banked(0), 0x3F, 0},
    {0x58, Banked(0), 0x80, 0}, {0x59, Banked(0), 0x3F, 0}, {0x5A, Banked(0), 0xF0, 0}, {0x5B, Banked(0), 0x07, 0},
    {0x5C, Banked(0), 0xFE, 0}, {0x5F, Banked(0), 0x02, 0}, {0x01, Banked(1), 0x07, 0}, {0x29, Banked(2), 0x1F, 0},
    {0x28, Banked(2), 0xFF, 0}, {0x0B, Banked(2), 0xDF, 0}, {0x0C, Banked(2), 0x3F, 0}, {0x0E, Banked(2), 0x08, 0},
    {0x48, Banked(2), 0x60, 0}, {0x9B, Banked(2), 0xF0, 0},
};
const std::vector<Entry> kAnalog = {
    {0x14, Banked(0), 0x90, 0}, {0x15, Banked(0), 0x46, 0}, {0x5B, Banked(0), 0x07, 0}, {0x5C, Banked(0), 0xF8, 0},
    {0x57, Banked(0), 0x3F, 0}, {0x5F, Banked(0), 0x12, 0}, {0x11, Banked(2), 0xFF, 0}, {0x12, Banked(2), 0xFF, 0},
};
const std::vector<Entry> kSerialDecoder = {{0x06, kSerial, 0x00, 0x3F}, {0x1F, kSerial, 0xFF, 0x3F}};
const std::vector<Entry> kSDDecoder = {
    {0x01, kDevice, 0xE9, kKX200SDDecoder}, {0x1C, kDevice, 0xF0, kKX200SDDecoder}, {0x30, kDevice, 0x0F, kKX200SDDecoder}};

uint8_t Capabilities(const KX200_ChipContext& context)
{
    return context.receiver ? context.receiver->capabilityFlags : 0;
}

bool SendEmptyScript(KX200_ChipContext& context)
{
    return KX200_SendRegisterScript(context, 0, 0, nullptr, 0);
}

} // namespace

bool KX200_SendRegisterScript(KX200_ChipContext& context, uint8_t kind, uint16_t value, const uint8_t* entries,
                              uint32_t byteCount)
{
    // Bytes beyond the last whole entry are ignored: 10 bytes make 2 entries.
    const uint32_t count = byteCount / 4;
    const uint16_t window = static_cast<uint16_t>((context.windowFlag & 0xFF) << 8);
    // The converted layout wins when the device has both flags.
    if (Capabilities(context) & kKX200CapScriptConverted) {
        std::vector<uint8_t> converted;
        uint8_t firstKind = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = entries + 4 * i;
            const uint8_t entryKind = e[1] >> 6;
            const uint8_t bank = e[1] & 0x3F;
            // The request index takes the first non-zero kind found in the entries, even if that
            // entry is left out below; the kind argument is used by the plain layout alone. An
            // empty script gives 0.
            if (firstKind == 0 && entryKind != 0)
                firstKind = entryKind;
            if (entryKind == kKX200ScriptKindBanked) {
                // Bank moves ahead of the register: 0x55 in bank 0 with 0x3C becomes 0, 0x55,
                // 0x3C, 0.
                converted.insert(converted.end(), {bank, e[0], e[2], 0});
            } else if (entryKind == kKX200ScriptKindDevice) {
                // The converted form has no room for a bus address, so device entries for chips
                // other than the SD decoder are dropped.
                if (e[3] == kKX200SDDecoder)
                    converted.insert(converted.end(), {e[0], bank, e[2], 0});
            } else {
                converted.insert(converted.end(), e, e + 4);
            }
        }
        return context.ControlTransfer(kKX200RequestScriptConverted, value, static_cast<uint16_t>(window | firstKind),
                                       converted.empty() ? nullptr : converted.data(),
                                       static_cast<uint32_t>(converted.size()), false) >= 0;
    }
    if (Capabilities(context) & kKX200CapScript) {
        std::vector<uint8_t> copy(entries, entries + 4 * count);
        return context.ControlTransfer(kKX200RequestScript, value, static_cast<uint16_t>(window | kind),
                                       copy.empty() ? nullptr : copy.data(), static_cast<uint32_t>(copy.size()),
                                       false) >= 0;
    }
    return false;
}

// Returns the bytes used, 0 for an unlisted input type or a list that does not fit whole. Type 4
// gives 2 entries, 8 bytes; types 2 and 3 give 32, or 40 with both extra entries.
uint32_t KX200_BuildRegisterScript(KX200_ChipContext& context, uint8_t* entries, uint32_t capacity)
{
    const std::vector<Entry>* list = nullptr;
    switch (context.inputType) {
    case 0:
    case 1:
        // A board without an identity gets the list for unlisted boards.
        list = context.identity && KX200_IsBoardListed(*context.identity) ? &kDigitalListed : &kDigitalOther;
        break;
    case 2:
    case 3:
        list = &kAnalog;
        break;
    case 4:
        list = &kSerialDecoder;
        break;
    case 5:
    case 6:
        list = &kSDDecoder;
        break;
    default:
        break;
    }
    uint32_t used = 0;
    auto append = [&](const Entry& e) {
        std::memcpy(entries + used, &e, 4);
        used += 4;
    };
    // The extra entries only ever follow a list, and each is left out when fewer than 4 bytes
    // remain.
    if (list && list->size() * 4 <= capacity) {
        for (const Entry& e : *list)
            append(e);
        if (context.identity && context.identity->vendorID == 1482 && context.identity->productID == 2305 &&
            used + 4 <= capacity)
            append({0x00, kDevice, 0x1C, kKX200SystemRegisters});
        if (context.receiver && context.receiver->tx.chipVariant != 0 && used + 4 <= capacity)
            append({0x0E, kDevice, 0x80, kKX200Transmitter});
    }
    return used;
}

bool KX200_LoadRegisterScript(KX200_ChipContext& context, uint16_t value)
{
    uint8_t entries[kKX200ScriptCapacity];
    const uint32_t count = KX200_BuildRegisterScript(context, entries, sizeof entries);
    // Stops here because a zero-length script would go out as the empty one.
    if (count == 0)
        return false;
    return KX200_SendRegisterScript(context, 1, value, entries, count);
}

void KX200_BeginHostAccess(KX200_ChipContext& context)
{
    // The mark is set before the script is emptied, so a refresh from then on returns 0. It is a
    // plain mark, not a count: nested calls end with the first KX200_EndHostAccess.
    context.hostAccessMark = 1;
    if (context.IsInterruptReadArmed())
        SendEmptyScript(context);
}

void KX200_EndHostAccess(KX200_ChipContext& context)
{
    if (!context.hostAccessMark)
        return;
    // The interrupt read stayed armed during the access, so only the script needs to return, built
    // anew for the input type of this moment. The mark falls last, keeping refreshes out until the
    // load is done.
    if (context.IsInterruptReadArmed())
        KX200_LoadRegisterScript(context, 100);
    context.hostAccessMark = 0;
}

// Moves at most one step per call and reports it: 0 nothing done, 2 script emptied and read
// stopped, 4 read stopped, 8 read still pending, 9 script loaded and read started, 16 load failed.
// With a stable signal, a finished read is stopped in one call and re-armed by the next.
int32_t KX200_RefreshRegisterScript(KX200_ChipContext& context, uint16_t value, bool stable)
{
    if (context.hostAccessMark)
        return 0;
    if (stable) {
        if (context.IsInterruptReadArmed()) {
            if (context.IsInterruptReadPending())
                return 8;
            context.StopInterruptRead();
            return 4;
        }
        // The read starts only once the device has accepted a script; on failure it stays unarmed
        // and the next stable call tries again.
        if (!KX200_LoadRegisterScript(context, value))
            return 16;
        context.StartInterruptRead();
        return 9;
    }
    if (!context.IsInterruptReadArmed())
        return 0;
    SendEmptyScript(context);
    context.StopInterruptRead();
    return 2;
}

// Ignores the host access mark and whether a read is armed, and ends the interrupt thread too,
// which a refresh does not.
void KX200_StopDeviceScript(KX200_ChipContext& context)
{
    SendEmptyScript(context);
    context.StopInterruptRead();
    context.StopInterruptThread();
}

// Leaves the interrupt read as it is; false when the device has neither script capability or the
// transfer fails.
bool KX200_ClearRegisterScript(KX200_ChipContext& context)
{
    return SendEmptyScript(context);
}
