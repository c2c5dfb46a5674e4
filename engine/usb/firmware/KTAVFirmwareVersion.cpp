/*
 * Turns a stored version number into text by one of seven layouts, and names firmware parts. Some
 * layouts take the number apart by bytes or nibbles through the small helpers, others by decimal
 * digits, so the same value reads differently under each format.
 */
#include "engine/usb/firmware/KTAVFirmwareVersion.h"

#include "portable-core/base/KTAVAssertionFailed.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Index 0 is the lowest byte: for 0x010203, Byte(value, 0) is 3. The unsigned shift keeps a
// negative value's sign from spreading.
long long Byte(int64_t value, int index)
{
    return static_cast<long long>((static_cast<uint64_t>(value) >> (8 * index)) & 0xFF);
}

int High(int64_t value, int index)
{
    return static_cast<int>(Byte(value, index) >> 4);
}

int Low(int64_t value, int index)
{
    return static_cast<int>(Byte(value, index) & 0x0F);
}

} // namespace

std::string KTAVFirmwareVersion::ToString() const
{
    // Tested before the format, so -1 gives this text even with an unknown format.
    if (mValue == -1)
        return "(invalid)";
    char text[128] = {};
    const auto value = static_cast<long long>(mValue);
    switch (mFormat) {
    case 0:
        snprintf(text, sizeof(text), "%lld", value);
        break;
    case 1:
        snprintf(text, sizeof(text), "%02lld.%02lld.%02lld", Byte(mValue, 0), Byte(mValue, 1), Byte(mValue, 2));
        break;
    case 2:
        // Decimal pairs: 10203 gives 01.02.03.
        snprintf(text, sizeof(text), "%02lld.%02lld.%02lld", value / 10000, (value / 100) % 100, value % 100);
        break;
    case 3:
        // Byte 1 is the major number: 0x0105 gives 1.05.
        snprintf(text, sizeof(text), "%d.%02d", static_cast<int>(Byte(mValue, 1)), static_cast<int>(Byte(mValue, 0)));
        break;
    case 4:
        // Lowest byte first, one number per nibble: 0x563412 gives 12.34.56. A nibble above 9
        // prints as two digits.
        snprintf(text, sizeof(text), "%d%d.%d%d.%d%d", High(mValue, 0), Low(mValue, 0), High(mValue, 1),
                 Low(mValue, 1), High(mValue, 2), Low(mValue, 2));
        break;
    case 5:
        // Highest of the three bytes first: 0x123456 gives 12.34.56.
        snprintf(text, sizeof(text), "%d%d.%d%d.%d%d", High(mValue, 2), Low(mValue, 2), High(mValue, 1),
                 Low(mValue, 1), High(mValue, 0), Low(mValue, 0));
        break;
    case 6: {
        // The first three two-digit groups of the decimal text, each shown in hexadecimal.
        // A negative value's first group is its sign and one digit, read as
        // the negative number it spells.
        const std::string digits = std::to_string(value);
        // 123456 splits into 12, 34 and 56 and prints 0c.22.38. Text shorter than six characters
        // leaves all groups 0.
        int groups[3] = {0, 0, 0};
        if (digits.size() >= 6)
            for (int i = 0; i < 3; ++i)
                groups[i] = static_cast<int>(std::strtol(digits.substr(2 * i, 2).c_str(), nullptr, 10));
        snprintf(text, sizeof(text), "%02x.%02x.%02x", static_cast<unsigned>(groups[0]),
                 static_cast<unsigned>(groups[1]), static_cast<unsigned>(groups[2]));
        break;
    }
    default:
        KTAVAssertionFailed();
        return std::string();
    }
    return text;
}

std::string KTAVFirmwarePartName(int index)
{
    switch (index) {
    case 0:
        return "Base";
    case 1:
        return "MCU";
    case 2:
        return "FPGA";
    case 3:
        return "Kernel";
    default:
        KTAVAssertionFailed();
        return "(unknown)";
    }
}
