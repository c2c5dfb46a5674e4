/*
 * Plays the bus side of a controller's update loader and keeps the image it programs. Write passes
 * a command to Command, which changes the state and leaves its reply in mPending for the next
 * Read. A full update runs in order: entry request, erase, start of programming, chunks and a
 * commit for each page, leave, and a last read that starts the controller on the new image. One
 * non-recursive mutex guards all of this, so the private methods run with it held and must not
 * call the public ones.
 */
#include "platform/iokit/IOUSBSimulatedSorrelLoader.h"

#include "platform/iokit/SorrelSystemControllerValues.h"

#include <algorithm>
#include <cstring>

namespace {

// A page's number times this size is its position in the image, so page 2 starts at byte 1024.
constexpr size_t kPageBytes = 512;
constexpr uint8_t kConfigurationByte = 0x21;

template <size_t N>
std::vector<uint8_t> Reply(const uint8_t (&bytes)[N])
{
    return std::vector<uint8_t>(bytes, bytes + N);
}

void PutLE(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLE(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

} // namespace

void IOUSBSimulatedSorrelLoader::SetMode(Mode mode, int faultPage)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mMode = mode;
    mFaultPage = faultPage;
}

void IOUSBSimulatedSorrelLoader::SetInLoader(bool inLoader)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mInLoader = inLoader;
}

bool IOUSBSimulatedSorrelLoader::IsInLoader() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInLoader;
}

bool IOUSBSimulatedSorrelLoader::IsPowered() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPowered;
}

// mInLoader stays as LosePower set it, so after a power loss the loader answers and not the
// controller.
void IOUSBSimulatedSorrelLoader::PowerOn()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPowered = true;
}

void IOUSBSimulatedSorrelLoader::SetVersion(uint8_t major, uint8_t minor, uint8_t patch)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mVersion = {major, minor, patch};
}

std::array<uint8_t, 3> IOUSBSimulatedSorrelLoader::GetVersion() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mVersion;
}

void IOUSBSimulatedSorrelLoader::SetImage(std::vector<uint8_t> image)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mImage = std::move(image);
}

std::vector<uint8_t> IOUSBSimulatedSorrelLoader::GetImage() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mImage;
}

std::array<uint8_t, 8> IOUSBSimulatedSorrelLoader::GetConfigurationWords() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWords;
}

std::vector<IOUSBSimulatedSorrelLoader::Page> IOUSBSimulatedSorrelLoader::GetPages() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPages;
}

size_t IOUSBSimulatedSorrelLoader::GetTransferCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTransfers;
}

void IOUSBSimulatedSorrelLoader::EnterLoader()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mInLoader = true;
    mUpdateMode = false;
    mLeaving = false;
}

void IOUSBSimulatedSorrelLoader::LosePower()
{
    // What was erased is gone: the controller can only start its loader.
    mPowered = false;
    mInLoader = true;
    mUpdateMode = false;
    mLeaving = false;
    mPending.clear();
}

// Byte 0 is the fixed configuration byte, 4 to 11 the words, 12 to 15 the sum of the image's
// bytes, 16 to 19 its length, both little-endian. An image of 01 02 03 gives 06 00 00 00 03 00 00
// 00 from byte 12 on.
std::array<uint8_t, 20> IOUSBSimulatedSorrelLoader::ConfigurationBlock() const
{
    std::array<uint8_t, 20> block{};
    block[0] = kConfigurationByte;
    std::copy(mWords.begin(), mWords.end(), block.begin() + 4);
    int32_t checksum = 0;
    for (uint8_t byte : mImage)
        checksum += byte;
    uint32_t length = static_cast<uint32_t>(mImage.size());
    // The faults wait for an accepted page, so a block read between an erase and that page still
    // gives the true sum and length.
    if (mProgrammed && (mMode == Mode::BadChecksum || mMode == Mode::BadChecksumAndLength))
        ++checksum;
    if (mProgrammed && (mMode == Mode::BadLength || mMode == Mode::BadChecksumAndLength))
        ++length;
    PutLE(block.data() + 12, static_cast<uint32_t>(checksum));
    PutLE(block.data() + 16, length);
    return block;
}

void IOUSBSimulatedSorrelLoader::Write(const uint8_t* data, uint32_t length)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!Answers() || length == 0) {
        mPending.clear();
        return;
    }
    ++mTransfers;
    Command(data, length);
}

std::vector<uint8_t> IOUSBSimulatedSorrelLoader::Read(uint32_t length)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<uint8_t> answer(length, 0);
    if (!Answers())
        return answer;
    ++mTransfers;
    // A reply shorter than the read is padded with zeros, a longer one cut. It stays in mPending,
    // so a repeated read gets it again until the next command.
    std::copy_n(mPending.begin(), std::min<size_t>(length, mPending.size()), answer.begin());
    // This read carried the restart reply; from here on the loader is silent and the image's
    // version is reported. The leave command checked that the image reaches past the version
    // bytes.
    if (mLeaving) {
        mLeaving = false;
        mInLoader = false;
        mPending.clear();
        std::copy_n(mImage.begin() + kSorrelImageVersionOffset, 3, mVersion.begin());
    }
    return answer;
}

void IOUSBSimulatedSorrelLoader::Command(const uint8_t* data, uint32_t length)
{
    const uint8_t command = data[0];
    if (command == kSorrelLoaderEntryRequest && length == 1) {
        mUpdateMode = true;
        mPending = Reply(kSorrelLoaderEntryAck);
        return;
    }
    // A command that is ignored or breaks off below leaves no reply, which the host reads as
    // zeros.
    mPending.clear();
    if (!mUpdateMode)
        return;
    switch (command) {
    case kSorrelLoaderReadConfig: {
        const std::array<uint8_t, 20> block = ConfigurationBlock();
        mPending.assign(block.begin(), block.end());
        break;
    }
    case kSorrelLoaderWriteConfig:
        if (length < 12 || std::memcmp(data + 1, kSorrelLoaderConfigUnlock, 3) != 0)
            break;
        // The restore is recognised by bit 1 of the first word byte being clear once a page was
        // accepted; a write with the bit set goes through.
        if (mMode == Mode::PowerLoss && mFaultPage == kAtConfigRestore && mProgrammed && !(data[4] & 0x02)) {
            LosePower();
            break;
        }
        std::copy_n(data + 4, mWords.size(), mWords.begin());
        break;
    case kSorrelLoaderErase:
        mImage.clear();
        mPages.clear();
        mProgrammed = false;
        mPending = Reply(kSorrelLoaderEraseDone);
        break;
    case kSorrelLoaderStartProgramming:
        mPending = mMode == Mode::RefuseProgramming ? Reply(kSorrelLoaderProgramRefused)
                                                    : Reply(kSorrelLoaderProgramReady);
        break;
    case kSorrelLoaderChunk: {
        const uint8_t count = length >= 3 ? data[2] : 0;
        // A chunk always fills 64 bytes: command, page number, count and up to 61 data bytes. A
        // 512-byte page thus takes nine chunks, eight of 61 and one of 24.
        if (length != 64 || count == 0 || count > 61) {
            mPending = {0, 0};
            break;
        }
        // 0xFF continues the current page; another number starts a new one and drops what was
        // gathered.
        if (data[1] != 0xFF) {
            mPage = Page{};
            mPage.number = data[1];
        }
        if (mMode == Mode::PowerLoss && mFaultPage == mPage.number) {
            LosePower();
            break;
        }
        mPage.chunkLengths.push_back(count);
        mPage.bytes.insert(mPage.bytes.end(), data + 3, data + 3 + count);
        const bool refuse = mMode == Mode::NoChunkAck && mFaultPage == mPage.number;
        mPending = {refuse ? uint8_t{0} : kSorrelLoaderChunkAck, mPage.number};
        break;
    }
    case kSorrelLoaderCommit: {
        if (length != 8) {
            mPending = Reply(kSorrelLoaderPageRejected2);
            break;
        }
        mPage.commitLength = data[1];
        mPages.push_back(mPage);
        uint32_t sum = 0;
        for (uint8_t byte : mPage.bytes)
            sum += byte;
        // The byte sum is compared in full, the length only in its low byte: a page of 512 bytes
        // has to be committed with length 0.
        const bool intact = std::memcmp(data + 2, kSorrelLoaderCommitMarker, 2) == 0 && GetLE(data + 4) == sum &&
                            data[1] == static_cast<uint8_t>(mPage.bytes.size());
        if (mMode == Mode::RejectPage && mFaultPage == mPage.number) {
            mPending = Reply(kSorrelLoaderPageRejected1);
            break;
        }
        if (!intact) {
            mPending = Reply(kSorrelLoaderPageRejected2);
            break;
        }
        const size_t at = static_cast<size_t>(mPage.number) * kPageBytes;
        // 16 zero bytes right after the last full page mark the image's end.
        const bool endMark = mPage.bytes.size() == 16 && at == mImage.size() && at % kPageBytes == 0 &&
                             std::all_of(mPage.bytes.begin(), mPage.bytes.end(), [](uint8_t b) { return b == 0; });
        // With pages 0 and 1 full the image has 1024 bytes; 16 zeros sent as page 2 fall at 1024
        // and are left out, so the length and sum stay those of the data.
        if (!endMark) {
            // Pages may come out of order: a gap before this one is filled with zeros.
            if (mImage.size() < at + mPage.bytes.size())
                mImage.resize(at + mPage.bytes.size(), 0);
            std::copy(mPage.bytes.begin(), mPage.bytes.end(), mImage.begin() + static_cast<std::ptrdiff_t>(at));
        }
        mProgrammed = true;
        mPending = Reply(kSorrelLoaderPageAccepted);
        break;
    }
    case kSorrelLoaderLeave: {
        // Without a signed image mLeaving becomes false and the loader keeps the bus, waiting for
        // a new entry request.
        mUpdateMode = false;
        mPending = Reply(kSorrelLoaderRestarted);
        // The controller starts once the reply has been read.
        mLeaving = mImage.size() > kSorrelImageVersionOffset + 2 &&
                   std::equal(kSorrelImageSignature, kSorrelImageSignature + 15, mImage.begin() + 1);
        break;
    }
    default:
        break;
    }
}
