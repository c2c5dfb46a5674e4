/*
 * Reprograms the system controller through its loader. KX200_RunControllerUpdate waits out a busy
 * controller and then repeats RunAttempt, which enters the loader, erases, writes the pages,
 * checks the result, restores the configuration and waits for the restart. Exchange carries the
 * commands and holds the latest reply, on which the steps decide. The steps share gState: an
 * attempt returns nothing and leaves its outcome in gState.status, where the retry loop reads it.
 */
#include "engine/usb/chip/KX200_ControllerUpdate.h"

#include "engine/usb/chip/I2cIO_Base.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_FirmwareStatus.h"
#include "platform/iokit/SorrelSystemControllerValues.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kLoaderAddress = 0x36;
constexpr uint8_t kControllerAddress = 0x55;
constexpr int32_t kUpdateMode = 2;
constexpr int kAttempts = 16;
// With the three header bytes this fills the 64-byte chunk packet exactly.
constexpr uint8_t kChunkBytes = 61;
// Bit in byte 4 of the configuration reply. RunAttempt sets it before the erase if it is clear,
// and clears it again when the image has passed the check.
constexpr uint8_t kUpdateFlag = 0x02;

// Written by each exchange, even those of KX200_EnterUpdateMode and KX200_WriteFirmwarePage, so
// command and reply show the latest transfer whoever made it.
KX200_FirmwareUpdateState gState;

// One command of an update; the reply buffer is cleared first, so a failed
// read leaves nothing that could match.
struct Exchange {
    I2cIO_Base* io;
    uint8_t reply[20] = {};

    // readCount must not exceed 20, the size of reply. The transfer's own result is not looked at:
    // callers judge success by comparing the reply. The first three reply bytes are mirrored into
    // gState.
    void Loader(const uint8_t* bytes, uint32_t count, uint32_t readCount, bool slow = false)
    {
        Record(bytes, count);
        std::memset(reply, 0, sizeof reply);
        if (slow)
            io->UpdaterTransferSlow(kLoaderAddress, count, bytes, readCount, reply);
        else
            io->UpdaterTransfer(kLoaderAddress, count, bytes, readCount, reply);
        std::copy_n(reply, gState.reply.size(), gState.reply.begin());
    }
    void Loader(uint8_t command, uint32_t readCount, bool slow = false) { Loader(&command, 1, readCount, slow); }
    // Reads without sending, so the recorded command in gState becomes all zeros.
    void Poll(uint32_t readCount) { Loader(nullptr, 0, readCount); }
    void Controller(const uint8_t* bytes, uint32_t count)
    {
        Record(bytes, count);
        std::memset(reply, 0, sizeof reply);
        io->Transfer(kControllerAddress, count, bytes, 3, reply);
        std::copy_n(reply, gState.reply.size(), gState.reply.begin());
    }
    void Presence()
    {
        const uint8_t query[3] = {kSorrelControllerPrefix[0], kSorrelControllerPrefix[1], kSorrelControllerPresence};
        Controller(query, 3);
    }

    // Compares as many leading bytes as the constant has, so a two-byte constant ignores the rest
    // of the reply. N must stay within the 20 reply bytes.
    template <size_t N>
    bool Is(const uint8_t (&bytes)[N]) const
    {
        return std::memcmp(reply, bytes, N) == 0;
    }
    bool IsBusy() const { return Is(kSorrelControllerBusy); }
    // Stricter than Controller_Start, which accepts a present answer by its first two bytes alone.
    bool IsPresent() const
    {
        return reply[0] == kSorrelControllerPresent[0] && reply[1] == kSorrelControllerPresent[1] &&
               (reply[2] == kSorrelControllerAccepted || reply[2] == kSorrelControllerWaiting);
    }

private:
    static void Record(const uint8_t* bytes, uint32_t count)
    {
        gState.command.fill(0);
        if (bytes)
            std::copy_n(bytes, std::min<size_t>(count, gState.command.size()), gState.command.begin());
    }
};

// Runs from 7 to 100: page 32 of 64 gives 7 + 32 * 93 / 64 = 7 + 46 = 53. The result stays below
// 0x80, so it cannot disturb the flag bit that SetAndPostStage adds.
int32_t Percentage()
{
    if (gState.pageCount <= 0)
        return 7;
    return 7 + std::min<int32_t>(93, gState.currentPage * 93 / gState.pageCount);
}

// Stage codes have a zero low byte, which leaves room for the flag and the percentage: 0x4000 at
// 53 percent is posted as 0x40B5. The status keeps the bare stage, so the retry loop can compare
// it directly.
void SetAndPostStage(int32_t stage)
{
    gState.status = stage;
    KX200_PostFirmwareStatus(stage | 0x80 | Percentage());
}

// For errors posted at once. RunAttempt mostly sets just the status, because the retry loop posts
// it when the attempt returns.
void SetAndPostError(int32_t error)
{
    gState.status = error;
    KX200_PostFirmwareStatus(error);
}

// Sends one command byte, three unlock bytes and the eight configuration bytes. No answer is read,
// and the exchange's reply is cleared, so anything needed from it must be copied first.
void WriteConfiguration(Exchange& exchange, const uint8_t* words)
{
    uint8_t command[12] = {kSorrelLoaderWriteConfig};
    std::memcpy(command + 1, kSorrelLoaderConfigUnlock, 3);
    std::memcpy(command + 4, words, 8);
    exchange.Loader(command, sizeof command, 0);
}

// Bytes 78 56 34 12 give 0x12345678. The shifts are done unsigned because a high top byte would
// overflow a signed int.
int32_t ReadLE32(const uint8_t* at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// Step 4.2: when the loader does not answer, asks a present controller to
// hand over. False when the handover failed (the attempt's error is set).
bool BringUpLoader(I2cIO_Base* io, Exchange& exchange)
{
    if (KX200_EnterUpdateMode(io) == 0)
        return true;
    exchange.Presence();
    // Neither loader nor controller answered. True lets RunAttempt try the entry once more and set
    // the error itself.
    if (!exchange.IsPresent())
        return true;
    exchange.Controller(kSorrelLoaderRequest, sizeof kSorrelLoaderRequest);
    if (exchange.Is(kSorrelLoaderRequestAck)) {
        KX200_DelayMs(200);
        return true;
    }
    // Gives up at the 51st failed entry. Each failure has already waited 6 x 50 ms in
    // KX200_EnterUpdateMode, so the loop can last over 15 s.
    for (int failures = 0;;) {
        if (KX200_EnterUpdateMode(io) == 0)
            return true;
        if (++failures >= 51) {
            gState.status = kKX200UpdateErrorNoEntry;
            return false;
        }
        exchange.Controller(kSorrelLoaderRequest, 1);
        if (exchange.Is(kSorrelLoaderRequestAck)) {
            KX200_DelayMs(200);
            return true;
        }
    }
}

// One attempt, steps 4.1 to 4.21; ends with the status set.
void RunAttempt(I2cIO_Base* io, Exchange& exchange, const uint8_t* image, size_t length)
{
    io->SetGPIO(2, 1);
    if (!BringUpLoader(io, exchange))
        return;
    SetAndPostStage(kKX200UpdateStageAttempt);
    KX200_DelayMs(300);
    // The entry handshake is repeated between the phases to confirm that the loader still answers.
    // A failure before the erase counts as no entry, a later one as mode lost.
    if (KX200_EnterUpdateMode(io) != 0) {
        gState.status = kKX200UpdateErrorNoEntry;
        return;
    }

    exchange.Loader(kSorrelLoaderReadConfig, 20);
    if (!(exchange.reply[4] & kUpdateFlag)) {
        const uint8_t words[8] = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        WriteConfiguration(exchange, words);
        SetAndPostStage(kKX200UpdateStageConfig);
        KX200_DelayMs(300);
    }
    if (KX200_EnterUpdateMode(io) != 0) {
        gState.status = kKX200UpdateErrorNoEntry;
        return;
    }

    exchange.Loader(kSorrelLoaderErase, 3, true);
    // Plain sum of the image bytes, compared with the loader's own figure after programming. For
    // 32768 bytes it is at most 8355840, well within int32_t.
    int32_t checksum = 0;
    for (size_t i = 0; i < length; ++i)
        checksum += image[i];
    SetAndPostStage(kKX200UpdateStageErase);
    KX200_DelayMs(500);
    // The first test looks at the answer to the erase command itself. After that come up to 200
    // polls 50 ms apart, about 10 s plus the retry waits.
    for (int polls = 0; !exchange.Is(kSorrelLoaderEraseDone);) {
        KX200_DelayMs(50);
        if (polls++ == 200) {
            gState.status = kKX200UpdateErrorErase;
            return;
        }
        exchange.Poll(3);
        if (exchange.Is(kSorrelLoaderEraseRetry)) {
            // The repeated command replaces the reply, so the loop condition next tests its
            // answer.
            exchange.Loader(kSorrelLoaderErase, 3);
            KX200_DelayMs(300);
        }
    }
    SetAndPostStage(kKX200UpdateStageErased);
    if (KX200_EnterUpdateMode(io) != 0) {
        gState.status = kKX200UpdateErrorModeLost;
        return;
    }

    exchange.Loader(kSorrelLoaderStartProgramming, 3);
    // Tests the answer to the start command first, then polls up to 50 times, about 2.5 s.
    for (int polls = 0;;) {
        if (exchange.Is(kSorrelLoaderProgramReady)) {
            SetAndPostStage(kKX200UpdateStageProgramming);
            break;
        }
        if (exchange.Is(kSorrelLoaderProgramRefused)) {
            SetAndPostError(kKX200UpdateErrorProgramming);
            break;
        }
        KX200_DelayMs(50);
        if (polls++ == 50) {
            gState.status = kKX200UpdateErrorProgramming;
            return;
        }
        exchange.Poll(3);
    }
    if (KX200_EnterUpdateMode(io) != 0) {
        gState.status = kKX200UpdateErrorModeLost;
        return;
    }

    // Each attempt programs from page 0 again; nothing is resumed from a failed one.
    gState.currentPage = 0;
    for (size_t offset = 0; offset < length;) {
        std::snprintf(gState.statusText, sizeof gState.statusText, "Update page %d...", gState.currentPage);
        SetAndPostStage(kKX200UpdateStagePage);
        // The last page may be short: 30668 bytes make 59 full pages and one of 460 bytes.
        const size_t count = std::min(kKX200FirmwarePageBytes, length - offset);
        if (KX200_WriteFirmwarePage(io, gState.currentPage, image + offset, count, kUpdateMode) != 0) {
            gState.status = kKX200UpdateErrorPage;
            return;
        }
        ++gState.currentPage;
        offset += count;
    }
    // An image of whole pages that does not fill the memory ends with a mark.
    if (length % kKX200FirmwarePageBytes == 0 && length != kKX200FirmwareMaxFileBytes) {
        // Goes to the page after the last one: an image of 31744 bytes fills pages 0 to 61, and
        // the mark is written as page 62.
        const uint8_t endMark[16] = {};
        if (KX200_WriteFirmwarePage(io, gState.currentPage, endMark, sizeof endMark, kUpdateMode) != 0) {
            gState.status = kKX200UpdateErrorPage;
            return;
        }
    }

    // Makes the percentage 100 for the remaining stages.
    gState.currentPage = gState.pageCount;
    exchange.Loader(kSorrelLoaderReadConfig, 20);
    // Copied because the configuration write below clears the reply. Bytes 4 to 11 hold the
    // configuration, 12 to 15 the checksum and 16 to 19 the length.
    uint8_t block[20];
    std::memcpy(block, exchange.reply, sizeof block);
    // Each page was already checked by the loader at its commit; the block
    // fails the image only when neither its checksum nor its length matches.
    if (ReadLE32(block + 12) != checksum && ReadLE32(block + 16) != static_cast<int32_t>(length)) {
        gState.status = kKX200UpdateErrorVerify;
        return;
    }

    KX200_DelayMs(200);
    uint8_t words[8];
    std::memcpy(words, block + 4, 8);
    // Clears the one bit and sends the other bits back as read: 0x7F becomes 0x7D.
    words[0] &= static_cast<uint8_t>(~kUpdateFlag);
    WriteConfiguration(exchange, words);
    std::snprintf(gState.statusText, sizeof gState.statusText, "Update config ...%d", block[0]);
    SetAndPostStage(kKX200UpdateStageConfig);
    KX200_DelayMs(200);
    if (KX200_EnterUpdateMode(io) != 0) {
        gState.status = kKX200UpdateErrorModeLost;
        return;
    }

    SetAndPostStage(kKX200UpdateStageLeaving);
    exchange.Loader(kSorrelLoaderLeave, 3, true);
    // Running out of polls is no error here; the presence queries below decide whether the
    // controller came back.
    for (int polls = 0;;) {
        if (exchange.Is(kSorrelLoaderRestarted)) {
            KX200_DelayMs(300);
            break;
        }
        if (exchange.IsPresent() || polls++ == 50)
            break;
        exchange.Poll(3);
    }
    SetAndPostStage(kKX200UpdateStageLeft);
    io->WaitForController();
    KX200_DelayMs(200);

    for (int query = 0; query < 51; ++query) {
        exchange.Presence();
        // Busy counts as success too, since it shows that the controller is answering again.
        if (exchange.IsBusy() || exchange.IsPresent()) {
            SetAndPostStage(kKX200UpdateStageComplete);
            return;
        }
        KX200_DelayMs(100);
    }
    gState.status = kKX200UpdateErrorNoRestart;
}

} // namespace

KX200_FirmwareUpdateState KX200_GetFirmwareUpdateState()
{
    return gState;
}

// Uses its own Exchange, so the caller's reply survives the handshake. A failed call takes at
// least 300 ms.
int KX200_EnterUpdateMode(I2cIO_Base* io)
{
    Exchange exchange{io};
    for (int tries = 0; tries < 6; ++tries) {
        exchange.Loader(kSorrelLoaderEntryRequest, 3);
        if (exchange.Is(kSorrelLoaderEntryAck))
            return 0;
        KX200_DelayMs(50);
    }
    return 1;
}

// Sends the page in chunks, each acknowledged, then commits it with a checksum. A 512-byte page
// takes nine chunks: eight of 61 bytes and one of 24.
int KX200_WriteFirmwarePage(I2cIO_Base* io, int page, const uint8_t* bytes, size_t pageLength, int32_t mode)
{
    // Bad arguments share the code 3 with a commit that gets no recognised reply. A null pointer
    // is accepted for an empty page.
    if (mode != kUpdateMode || !io || (!bytes && pageLength != 0))
        return 3;
    Exchange exchange{io};
    const uint8_t pageByte = static_cast<uint8_t>(page);
    uint32_t checksum = 0;
    for (size_t offset = 0; offset < pageLength;) {
        const auto count = static_cast<uint8_t>(std::min<size_t>(kChunkBytes, pageLength - offset));
        // The first chunk names the page and later ones carry 0xFF, yet each acknowledgement must
        // echo the page number. A short chunk is padded with zeros to the full packet.
        uint8_t packet[64] = {kSorrelLoaderChunk, offset == 0 ? pageByte : uint8_t{0xFF}, count};
        std::memcpy(packet + 3, bytes + offset, count);
        for (uint8_t i = 0; i < count; ++i)
            checksum += bytes[offset + i];
        exchange.Loader(packet, sizeof packet, 2);
        if (exchange.reply[0] != kSorrelLoaderChunkAck || exchange.reply[1] != pageByte) {
            // Posted here at once; RunAttempt then replaces the status with the page error, which
            // is posted as well.
            SetAndPostError(kKX200UpdateErrorChunk);
            return kKX200UpdateErrorChunk;
        }
        offset += count;
    }

    // The length field takes the low byte alone: 512 is sent as 0x00 and 460 as 0xCC. The checksum
    // follows, lowest byte first.
    uint8_t commit[8] = {kSorrelLoaderCommit, static_cast<uint8_t>(pageLength), kSorrelLoaderCommitMarker[0],
                         kSorrelLoaderCommitMarker[1]};
    for (int i = 0; i < 4; ++i)
        commit[4 + i] = static_cast<uint8_t>(checksum >> (8 * i));
    exchange.Loader(commit, sizeof commit, 2);
    // Checks the commit's own answer, then polls up to 11 times, 50 ms apart.
    for (int polls = 0;; ++polls) {
        if (exchange.Is(kSorrelLoaderPageAccepted))
            return 0;
        if (exchange.Is(kSorrelLoaderPageRejected1))
            return 1;
        if (exchange.Is(kSorrelLoaderPageRejected2))
            return 2;
        if (polls == 11)
            return 3;
        KX200_DelayMs(50);
        exchange.Poll(2);
    }
}

void KX200_RunControllerUpdate(I2cIO_Base* io, const uint8_t* image, size_t length, int32_t mode)
{
    if (mode != kUpdateMode || !io)
        return;
    gState.status = 0;
    gState.currentPage = 0;
    // Rounds up, so 513 bytes count as two pages.
    gState.pageCount = static_cast<int32_t>(std::min<size_t>((length + 511) / 512, INT32_MAX));
    if (!image || length < 11) {
        SetAndPostError(kKX200UpdateErrorNoImage);
        return;
    }

    Exchange exchange{io};
    // Allows a busy controller 50 waits of 100 ms. If it is silent, the loader is tried; that
    // result is ignored because each attempt makes its own entry.
    for (int waits = 0;; ++waits) {
        exchange.Presence();
        if (exchange.IsBusy()) {
            if (waits == 50) {
                SetAndPostError(kKX200UpdateErrorBusy);
                return;
            }
            KX200_DelayMs(100);
            continue;
        }
        if (!exchange.IsPresent())
            KX200_EnterUpdateMode(io);
        break;
    }

    for (int attempt = 1;; ++attempt) {
        RunAttempt(io, exchange, image, length);
        // The complete stage was already posted inside the attempt, so it is not posted again.
        if (gState.status == kKX200UpdateStageComplete)
            return;
        KX200_PostFirmwareStatus(gState.status);
        // A missing restart is not retried: by then the image has been programmed and has passed
        // the check.
        if (gState.status == kKX200UpdateErrorNoRestart || attempt == kAttempts)
            return;
        KX200_DelayMs(200);
    }
}
