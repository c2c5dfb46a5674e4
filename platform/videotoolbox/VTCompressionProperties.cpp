/*
 * Answers encoder queries from one process-wide table, guarded by its mutex, that starts with
 * H.264 and HEVC marked as supported. The query counts itself and builds new objects for the
 * caller, while the testing functions change, reset and read the same table.
 */
#include "platform/videotoolbox/VTCompressionProperties.h"

#include "platform/videotoolbox/VTTestingState.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct EncoderTable {
    std::mutex mutex;
    std::map<CMVideoCodecType, bool> supported;
    int queries = 0;

    // Takes no lock itself: the caller holds the mutex, or the table is not shared yet as in
    // Table(). Assigning the whole map also drops codec types a test has added.
    void Reset()
    {
        supported = {{kCMVideoCodecType_H264, true}, {kCMVideoCodecType_HEVC, true}};
        queries = 0;
    }
};

EncoderTable& Table()
{
    // Built once, under the language's guard for local statics, and never deleted, so it stays
    // usable while other statics are destroyed at exit.
    static EncoderTable* const sTable = [] {
        auto* table = new EncoderTable();
        table->Reset();
        return table;
    }();
    return *sTable;
}

} // namespace

OSStatus VTCopySupportedPropertyDictionaryForEncoder(int32_t width, int32_t height, CMVideoCodecType codecType,
                                                     CFDictionaryRef /*encoderSpecification*/,
                                                     CFStringRef* encoderIDOut,
                                                     CFDictionaryRef* supportedPropertiesOut)
{
    if (encoderIDOut != nullptr)
        *encoderIDOut = nullptr;
    if (supportedPropertiesOut != nullptr)
        *supportedPropertiesOut = nullptr;
    bool supported = false;
    {
        EncoderTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        // Counted before the outcome is known, so refused queries count too.
        ++table.queries;
        auto it = table.supported.find(codecType);
        supported = it != table.supported.end() && it->second;
    }
    if (!supported || width <= 0 || height <= 0)
        return kVTCouldNotFindVideoEncoderErr;
    if (encoderIDOut != nullptr) {
        // The codec type is split from its high byte down: 0x61766331 becomes "avc1" and the
        // identifier "software.encoder.avc1".
        const char name[] = {static_cast<char>(codecType >> 24), static_cast<char>(codecType >> 16),
                             static_cast<char>(codecType >> 8), static_cast<char>(codecType), '\0'};
        const std::string id = std::string("software.encoder.") + name;
        *encoderIDOut = CFStringCreateWithCString(kCFAllocatorDefault, id.c_str(), kCFStringEncodingUTF8);
    }
    if (supportedPropertiesOut != nullptr)
        *supportedPropertiesOut = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    return 0;
}

void VTTestingSetEncoderSupported(std::uint32_t codecType, bool supported)
{
    EncoderTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.supported[codecType] = supported;
}

void VTTestingReset()
{
    {
        // The inner scope releases the table's lock before the other testing state is reset, so
        // the two are not held together.
        EncoderTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        table.Reset();
    }
    VTTestingState::Get().Reset();
}

int VTTestingQueryCount()
{
    EncoderTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.queries;
}
