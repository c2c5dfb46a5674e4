/*
 * Selects LED patterns on the board and builds the animation table from files. Selecting goes
 * through short-lived command objects on the I2C object, and without one nothing is sent. Loading
 * takes the parsed files and copies each into the slot for the number written inside it, not for
 * its file name.
 */
#include "engine/usb/chip/KX200_Mac_LEDHelper.h"

#include "engine/usb/chip/KX200_Mac_MCUCommands.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <algorithm>

KX200_Mac_LEDHelper::KX200_Mac_LEDHelper(KX200_Mac_I2C_IO* i2c)
    : mI2C(i2c)
{
}

KX200_Mac_LEDHelper::~KX200_Mac_LEDHelper() = default;

bool KX200_Mac_LEDHelper::SendCommand7()
{
    if (!mI2C)
        return false;
    KX200_Mac_MCUCommands(mI2C).Command07();
    return true;
}

int KX200_Mac_LEDHelper::CheckPattern(int pattern)
{
    if (pattern >= 1 && pattern <= kKX200AnimationCount)
        return pattern;
    // After the assertion the fallback is returned, so SetPattern still has a number to send.
    KTAVAssertionFailed();
    return kFallbackPattern;
}

bool KX200_Mac_LEDHelper::SetPattern(int pattern)
{
    // Command 7 goes out before command 6 selects the pattern.
    SendCommand7();
    const int selected = CheckPattern(pattern);
    if (!mI2C)
        return false;
    KX200_Mac_MCUCommands(mI2C).Command06(static_cast<uint8_t>(selected));
    return true;
}

int KX200_Mac_LEDHelper::LoadAnimations(const std::string& folder)
{
    ReadAnimations(folder);
    return 0;
}

int KX200_Mac_LEDHelper::ModeFlag(int animationNumber)
{
    switch (animationNumber) {
    case 1:
    case 2:
    case 5:
        return 1;
    default:
        return 0;
    }
}

std::unique_ptr<KX200_LEDAnimationTable> KX200_Mac_LEDHelper::ReadAnimations(const std::string& folder)
{
    // At 500 frames of 20 bytes, 26 entries come to about 260 KB, so the table lives on the heap.
    auto table = std::make_unique<KX200_LEDAnimationTable>();
    // Entries that no file fills keep their own number, with loaded still 0.
    for (int k = 0; k < kKX200AnimationCount; ++k)
        (*table)[k].animationNumber = k + 1;
    std::vector<KX200_LEDAnimationFile> files = KX200_ReadAllAnimations(folder);
    if (files.empty())
        return nullptr;
    for (KX200_LEDAnimationFile& file : files) {
        // The reader refuses numbers outside the table; this guards the index.
        if (file.animationNumber < 1 || file.animationNumber > kKX200AnimationCount)
            continue;
        MakeAnimation(file, ModeFlag(file.animationNumber), (*table)[file.animationNumber - 1]);
    }
    return table;
}

void KX200_Mac_LEDHelper::MakeAnimation(KX200_LEDAnimationFile& file, int modeFlag, KX200_LEDAnimation& entry)
{
    // Two files may carry the same number, and the later one wins. Blanking all slots keeps frames
    // of a longer earlier file from staying behind the new ones.
    entry.frames.fill(KX200_LEDFrame{});
    const size_t count = std::min<size_t>(file.frames.size(), KX200_LEDAnimation::kMaxFrames);
    entry.frameCount = static_cast<uint16_t>(count);
    entry.secondValue = file.secondValue;
    entry.thirdValue = static_cast<uint16_t>(file.thirdValue);
    entry.animationNumber = file.animationNumber;
    entry.alwaysSixteen = 16;
    entry.alwaysZero = 0;
    entry.modeFlag = modeFlag;
    entry.loaded = 1;
    // The count is cut to 500 above, so the move cannot run past the entry's slots.
    std::move(file.frames.begin(), file.frames.begin() + static_cast<std::ptrdiff_t>(count), entry.frames.begin());
    file.frames.clear();
}
