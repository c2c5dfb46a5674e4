// Runs the controller firmware update from a fuzzed image file against
// fuzzed loader and controller replies, with every wait taking no time.
// Input: a flags byte (bit 0 puts the image signature in place, bit 1
// stretches or cuts the image to an accepted length chosen by the next
// byte), two bytes of reply length, the replies, then the image. Every read
// the chip code makes takes the next reply bytes; once they run out reads
// fail. Every run must end, and nothing is read outside the image or the
// replies.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "engine/usb/transport/KX200_Transport.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/iokit/SorrelSystemControllerValues.h"

namespace {

class ReplyTransport : public KX200_Transport {
public:
    explicit ReplyTransport(std::vector<uint8_t> replies) : mReplies(std::move(replies)) {}

    int32_t ControlTransfer(uint8_t, uint16_t, uint16_t, uint8_t* data, uint16_t length, bool hostToDevice,
                            uint32_t* transferred) override
    {
        if (transferred)
            *transferred = 0;
        if (hostToDevice || length == 0)
            return 0;
        const size_t left = mReplies.size() - mAt;
        const size_t count = std::min<size_t>(left, length);
        if (count)
            std::memcpy(data, mReplies.data() + mAt, count);
        mAt += count;
        if (transferred)
            *transferred = static_cast<uint32_t>(count);
        return count == length ? 0 : -1;
    }
    void StopInterruptRead() override {}
    void StartInterruptRead() override {}
    bool IsInterruptReadPending() override { return false; }
    bool IsInterruptReadArmed() override { return false; }
    bool StartInterruptThread() override { return false; }
    bool StopInterruptThread() override { return false; }

private:
    std::vector<uint8_t> mReplies;
    size_t mAt = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const bool quiet = [] {
        KX200_DelayTesting::SetRecorder([](KX200_DelayTesting::SleepKind, int64_t) {});
        return true;
    }();
    (void)quiet;

    const uint8_t flags = data[0];
    const uint8_t lengthChoice = data[1];
    const size_t replyLength = std::min<size_t>(static_cast<size_t>(data[2] | data[3] << 8), size - 4);
    data += 4;
    size -= 4;
    std::vector<uint8_t> replies(data, data + replyLength);
    std::vector<uint8_t> image(data + replyLength, data + size);
    if (flags & 2)
        image.resize(30668 + static_cast<size_t>(lengthChoice) * 8, 0x5A);
    if ((flags & 1) && image.size() > sizeof kSorrelImageSignature)
        std::memcpy(image.data() + 1, kSorrelImageSignature, sizeof kSorrelImageSignature);

    const std::string path = FuzzFiles::Folder("firmware_update_fuzzer") + "/image.bin";
    FuzzFiles::WriteFile(path, image.data(), image.size());
    {
        KX200_ChipContext context(std::make_shared<ReplyTransport>(std::move(replies)));
        context.UpdateFirmwareFromFile(path);
    }
    // The statuses wait on the main queue; let them go.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    return 0;
}
