#pragma once

#include "engine/usb/chip/KX200_LEDAnimation.h"
#include "engine/usb/chip/KX200_LEDAnimationFile.h"

#include <memory>
#include <string>

class KX200_Mac_I2C_IO;

// Selects one of the 26 LED patterns of the board's LED controller. The
// animation files are read and parsed, but only the pattern number is ever
// sent.
class KX200_Mac_LEDHelper {
public:
    static constexpr int kFallbackPattern = 16;

    // Borrows the I2C object, which may be null.
    explicit KX200_Mac_LEDHelper(KX200_Mac_I2C_IO* i2c);
    virtual ~KX200_Mac_LEDHelper();

    // Command 7, then command 6 with the pattern (16 in place of one outside
    // 1-26); false, with nothing sent, without an I2C object.
    bool SetPattern(int pattern);
    bool SendCommand7();
    int CheckPattern(int pattern);
    // Reads the table and lets it go; always 0.
    int LoadAnimations(const std::string& folder);
    // The table of the folder's files; null when none could be read.
    std::unique_ptr<KX200_LEDAnimationTable> ReadAnimations(const std::string& folder);
    // One table entry from a parsed file, whose frames it takes.
    static void MakeAnimation(KX200_LEDAnimationFile& file, int modeFlag, KX200_LEDAnimation& entry);
    // The mode flag of an animation number.
    static int ModeFlag(int animationNumber);

private:
    KX200_Mac_I2C_IO* mI2C;
};
