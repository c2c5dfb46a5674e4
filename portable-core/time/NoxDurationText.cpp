/*
 * Splits a nanosecond count into fields from days down to frames or nanoseconds and writes the
 * chosen ones into a caller's buffer. One loop walks a table of fields, largest first, and passes
 * the value of a field that is left out down to the next one. BoundedText does the writing and
 * cuts the text where the buffer ends.
 */
#include "portable-core/time/NoxDurationText.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Appends to a caller's buffer, always leaving room for the NUL.
class BoundedText {
public:
    // A negative size becomes SIZE_MAX, so the room checks no longer limit the text and the caller
    // must supply a large enough buffer.
    BoundedText(char* out, int size)
        : mOut(out)
        , mCapacity(size < 0 ? SIZE_MAX : static_cast<size_t>(size))
    {
    }

    size_t Room() const { return mCapacity - mLength; }
    size_t Length() const { return mLength; }

    void Append(const char* text)
    {
        // Stopping while one byte is left keeps mLength below mCapacity, so Terminate has a place
        // for the NUL. Text that does not fit is cut: size 4 turns "1:02:05" into "1:0".
        for (; *text && Room() > 1; ++text)
            mOut[mLength++] = *text;
    }

    void Terminate()
    {
        if (mCapacity > 0)
            mOut[mLength] = '\0';
    }

    void Clear() { mLength = 0; }

private:
    char* mOut;
    size_t mCapacity;
    size_t mLength = 0;
};

int DigitsOf(uint64_t value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

struct Field {
    unsigned flag;
    const char* letters;
    uint64_t ownValue;
    uint64_t carryFactor;  // how many of this field make one of the previous
    int width;             // digits of the largest value, when padded
};

} // namespace

void KTAVFormatDuration(const int64_t& ns, char* out, int size, unsigned flags, int framesPerSecond)
{
    if (size == 0 || !out)
        return;

    const bool negative = ns < 0;
    // The magnitude; for the smallest value the negation wraps to 2^63.
    const uint64_t m = negative ? 0 - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);

    constexpr uint64_t kSecond = 1000000000;
    const uint64_t days = m / (86400 * kSecond);
    const uint64_t hours = m / (3600 * kSecond) % 24;
    const uint64_t minutes = m / (60 * kSecond) % 60;
    const uint64_t seconds = m / kSecond % 60;
    const uint64_t subSecond = m % kSecond;

    const bool letters = (flags & KTAVDurationUnitLetters) != 0;
    const bool skipZero = letters && (flags & KTAVDurationSkipZero) != 0;
    const bool padFirst = (flags & KTAVDurationPadFirst) != 0;
    // Without a positive frame rate the frame flag has no effect, and the three sub-second fields
    // are listed instead.
    const bool frames = (flags & KTAVDurationFrames) != 0 && framesPerSecond > 0;

    // Seven is the largest case: four fields down to seconds plus three below a second.
    Field fields[7];
    int count = 0;
    fields[count++] = {KTAVDurationDays, "d", days, 0, 3};
    fields[count++] = {KTAVDurationHours, "h", hours, 24, 2};
    fields[count++] = {KTAVDurationMinutes, "m", minutes, 60, 2};
    fields[count++] = {KTAVDurationSeconds, "s", seconds, 60, 2};
    if (frames) {
        const uint64_t fps = static_cast<uint64_t>(framesPerSecond);
        // Nanoseconds per frame: at 25 frames per second this is 40000000, so half a second gives
        // frame 12. The width comes from the highest frame number, 24, which has two digits.
        const uint64_t frameNs = kSecond / fps;
        fields[count++] = {KTAVDurationFrames, "f", frameNs ? subSecond / frameNs : 0, fps, DigitsOf(fps - 1)};
    } else {
        fields[count++] = {KTAVDurationMilliseconds, "ms", subSecond / 1000000, 1000, 3};
        fields[count++] = {KTAVDurationMicroseconds, "us", subSecond / 1000 % 1000, 1000, 3};
        fields[count++] = {KTAVDurationNanoseconds, "ns", subSecond % 1000, 1000, 3};
    }

    BoundedText text(out, size);
    if (negative)
        text.Append("-");

    bool first = true;
    uint64_t carry = 0;
    for (int i = 0; i < count; ++i) {
        const Field& field = fields[i];
        // With only minutes and seconds chosen, 1 h 2 min 5 s carries 1 hour down, so minutes
        // become 1 * 60 + 2 = 62 and the text is "62:05".
        const uint64_t value = carry * field.carryFactor + field.ownValue;
        if (!(flags & field.flag) || (skipZero && value == 0)) {
            carry = value;
            continue;
        }
        // A written field hands nothing down; otherwise its value would be counted again in the
        // next one.
        carry = 0;
        if (!first && text.Room() >= 2)
            text.Append(letters ? " " : ":");

        char number[32];
        // Later fields are padded so that "1:02:05" keeps its columns. A width of 1 prints the
        // bare number.
        const bool padded = !letters && (!first || padFirst);
        std::snprintf(number, sizeof number, "%0*llu", padded ? field.width : 1, static_cast<unsigned long long>(value));
        text.Append(number);
        if (letters)
            text.Append(field.letters);
        first = false;
    }

    // Reached when no listed field was chosen or each chosen one was skipped as zero. Clearing
    // also removes a "-" already written.
    if (first) {
        // Nothing written: the duration reads as zero, without a sign.
        text.Clear();
        text.Append("0s");
    }
    text.Terminate();
}
