/*
 * Looks up settings and files for capture devices, mostly without keeping state: each call that
 * needs an XML list finds, reads and parses it again, so an edited list takes effect at the next
 * call. Both list lookups go through LoadList, which takes its path from ListPath, then walk the
 * entries in document order and stop at the first match. A list that fails to load is logged and
 * answered with a built-in default rather than an error. Device IDs are cut from the device text
 * by string search and compared with the list as hex text. The one thing shared between calls is
 * an atomic flag.
 */
#include "engine/usb/CaptureDeviceResources.h"

#include "engine/core/KTAVMakerVendorIDs.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/posix/PosixReadRegularFile.h"
#include "portable-core/JSON/TJSON.h"
#include "portable-core/files/KTAVPlatformDirectories.h"

#include <tinyxml2.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr int32_t kDefaultDelayMs = 1200;
constexpr int32_t kDefaultMaxHeight = 1080;
// The resources path is handed over in a buffer of this size.
constexpr size_t kPathBufferSize = 1023;

std::atomic<bool> gProcessFlag{false};

bool IsRegularFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts, while a folder of that name
    // does not.
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The user's copy of a list when there is one, else the bundle's; empty when
// neither exists.
std::string ListPath(const char* name)
{
    const std::string user =
        GetApplicationSupportDirectoryPlatformSpecific(false) + "/Lumicap HD/" + name + ".xml";
    // Only existence decides here. A user's copy that later fails to read or parse is not replaced
    // by the bundle's list; the caller gets its default.
    if (IsRegularFile(user)) {
        NSLog("Using %s", user.c_str());
        return user;
    }
    return NSBundle::mainBundle()->pathForResource(name, "xml");
}

// Loads the list; logs the error and returns false when it cannot be read.
bool LoadList(tinyxml2::XMLDocument& document, const char* name)
{
    const std::string path = ListPath(name);
    std::string error = "The file does not exist.";
    if (!path.empty()) {
        std::string text;
        if (const int failure = PosixReadRegularFile(path, text); failure != 0) {
            error = path + ": " + PosixReadFileErrorText(failure);
        } else {
            // The root check matters because a document can parse without having any element, and
            // the callers dereference RootElement() as soon as this returns true.
            if (document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS && document.RootElement())
                return true;
            error = document.Error() ? document.ErrorStr() : "The file holds no document.";
        }
    }
    NSLog("Error reading %s.xml: %s", name, error.c_str());
    return false;
}

// The "_mac_" form of an attribute wins when present.
int32_t PreferredAttribute(const tinyxml2::XMLElement* element, const char* plain, const char* mac)
{
    // Presence decides, not the value: a "_mac_" attribute that is no number yields 0 and does not
    // fall back to the plain one.
    if (element->Attribute(mac))
        return element->IntAttribute(mac, 0);
    return element->IntAttribute(plain, 0);
}

// A null element counts as no match, so callers may pass the result of FirstChildElement
// unchecked. The comparison ignores case but is otherwise textual: "0x005C" equals "0x005c",
// "0x5c" does not.
bool AttributeIs(const tinyxml2::XMLElement* element, const char* name, const std::string& text)
{
    const char* value = element ? element->Attribute(name) : nullptr;
    return value && strcasecmp(value, text.c_str()) == 0;
}

// The number after the first key in text (the key matched without regard
// to case) that is followed by terminator (any character for '\0'), as
// "0x%04x"; empty without one, or with a number too long to read.
std::string FindID(const std::string& text, const std::string& key, char terminator)
{
    for (size_t at = 0; at + key.size() <= text.size(); ++at) {
        if (strncasecmp(text.c_str() + at, key.c_str(), key.size()) != 0)
            continue;
        // Digits must follow the key directly, so a space after the colon is no match. With key
        // "usbPID": and terminator ',', the text "usbPID":92, gives "0x005c".
        size_t end = at + key.size();
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        const size_t digits = end - (at + key.size());
        // A key without usable digits does not end the search; a later occurrence may still match.
        if (digits == 0 || (terminator != '\0' && (end >= text.size() || text[end] != terminator)))
            continue;
        try {
            char hex[16];
            // The mask keeps the value to 32 bits, so the longest result is "0x" plus eight digits
            // and the terminator, 11 of the 16 bytes.
            std::snprintf(hex, sizeof hex, "0x%04x",
                          static_cast<unsigned>(std::stoul(text.substr(at + key.size(), digits)) & 0xFFFFFFFFu));
            return hex;
        } catch (const std::exception&) {
            // stoul throws when the number exceeds unsigned long. The empty result then reads as
            // "no ID" in GetDeviceDelayMs, which skips the device search.
            return std::string();
        }
    }
    return std::string();
}

} // namespace

std::string GetResourcesFolderPath()
{
    const std::shared_ptr<NSBundle> bundle = NSBundle::mainBundle();
    if (!bundle)
        return std::string();
    const std::string path = bundle->resourcePath();
    // The limit leaves room for a terminating null: 1022 characters pass, 1023 give an empty path.
    if (path.size() >= kPathBufferSize)
        return std::string();
    return path;
}

// size must not be null, as it is written before anything else. An empty file returns a non-null
// array with size 0, so tell failure by the pointer, not by the size.
uint8_t* ReadResourceFile(const char* name, int32_t* size, bool absolute)
{
    *size = 0;
    if (!name)
        return nullptr;
    const std::string path = absolute ? std::string(name) : GetResourcesFolderPath() + name;
    std::string text;
    if (const int error = PosixReadRegularFile(path, text); error != 0) {
        // A file that is simply absent is an ordinary answer and stays out of the log; other
        // failures are logged.
        if (error != ENOENT && error != ENOTDIR)
            NSLog("Could not read the resource %s: %s", path.c_str(), PosixReadFileErrorText(error).c_str());
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[text.size()]);
    std::memcpy(bytes.get(), text.data(), text.size());
    *size = static_cast<int32_t>(text.size());
    return bytes.release();
}

// The name starts with "/", as ReadResourceFile expects for a name relative to the resources
// folder. For kind true it is "/Firmware/Sorrel3/kx310_Ver170316.bin" with version 170316. version
// may be null.
std::string GetFirmwareImageName(bool kind, int32_t* version)
{
    const char* text = GetFirmwareImageVersionText(kind);
    if (version)
        *version = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    return kind ? std::string("/Firmware/Sorrel3/kx310_Ver") + text + ".bin"
                : std::string("/Firmware/Sorrel/kx320g_Ver") + text + ".bin";
}

const char* GetFirmwareImageVersionText(bool kind)
{
    return kind ? "170316" : "160121";
}

// Tests for difference, not for age: against image 170316, a device reporting 170400 also gives
// true.
bool FirmwareVersionDiffers(int32_t current, int32_t image)
{
    return current != 302 && current != image;
}

int32_t GetMaxHeightForBitrate(int32_t bitRate, int32_t height)
{
    int32_t limit = kDefaultMaxHeight;
    tinyxml2::XMLDocument document;
    if (LoadList(document, "Lumicap_SettingsForBitrates")) {
        const tinyxml2::XMLElement* list = document.RootElement()->FirstChildElement("bitratelist");
        for (const tinyxml2::XMLElement* entry = list ? list->FirstChildElement("bitrate") : nullptr; entry;
             entry = entry->NextSiblingElement("bitrate")) {
            // The bound is exclusive and the first hit wins, so entries need to stand in ascending
            // order. With bounds 5000 and 10000, a bitRate of 5000 passes over the first and takes
            // the second.
            if (entry->IntAttribute("lessthan", 0) > bitRate) {
                const tinyxml2::XMLElement* picture = entry->FirstChildElement("picture");
                // A matching entry without a height sets the limit to 0; the 1080 default applies
                // only when nothing matched.
                limit = picture ? picture->IntAttribute("height", 0) : 0;
                break;
            }
        }
    }
    return height < limit ? height : limit;
}

int32_t GetDeviceDelayMs(const std::string& deviceText, int32_t width, int32_t height, int32_t interlaced,
                         int32_t frameRateX100, int32_t compressed)
{
    const std::string product = FindID(deviceText, "\"usbPID\":", ',');
    // The vendor number may be followed by anything, even the end of the text, whereas the product
    // number needs its comma.
    const std::string vendor = FindID(deviceText, "\"usbVID\":", '\0');

    tinyxml2::XMLDocument document;
    if (!LoadList(document, "Lumicap_CaptureDevices"))
        return kDefaultDelayMs;

    // device points into document, which owns its elements, so it is valid only while document
    // lives.
    const tinyxml2::XMLElement* device = nullptr;
    if (!product.empty() && !vendor.empty()) {
        const tinyxml2::XMLElement* list = document.RootElement()->FirstChildElement("devicelist");
        for (const tinyxml2::XMLElement* entry = list ? list->FirstChildElement("device") : nullptr; entry;
             entry = entry->NextSiblingElement("device")) {
            const tinyxml2::XMLElement* id = entry->FirstChildElement("id");
            if (AttributeIs(id, "device", product) && AttributeIs(id, "vendor", vendor)) {
                device = entry;
                break;
            }
        }
    }
    if (frameRateX100 < 1 || height < 1 || width < 1 || !device)
        return kDefaultDelayMs;

    const tinyxml2::XMLElement* delay = device->FirstChildElement("delay");
    // A listed device without a delay element has a latency of 0, unlike an unlisted one, which
    // gets 1200.
    if (!delay)
        return 0;
    int32_t result = compressed
                         ? PreferredAttribute(delay, "base_compressed_delay_ms", "base_compressed_delay_mac_ms")
                         : PreferredAttribute(delay, "base_raw_delay_ms", "base_raw_delay_mac_ms");
    // Interlaced signals are listed by fields per second.
    if (interlaced)
        frameRateX100 *= 2;
    for (const tinyxml2::XMLElement* extra = delay->FirstChildElement("extra_delay"); extra;
         extra = extra->NextSiblingElement("extra_delay")) {
        // All four values must agree. A missing attribute reads as 0, so an entry without
        // "interlaced" serves progressive signals only.
        if (extra->IntAttribute("video_width", 0) == width && extra->IntAttribute("video_height", 0) == height &&
            extra->IntAttribute("framerate_x100", 0) == frameRateX100 &&
            extra->IntAttribute("interlaced", 0) == interlaced) {
            result += compressed ? PreferredAttribute(extra, "compressed_delay_ms", "compressed_delay_mac_ms")
                                 : PreferredAttribute(extra, "raw_delay_ms", "raw_delay_mac_ms");
            break;
        }
    }
    return result;
}

bool ReadEncoderSettings(DeviceEncoderSettings& settings, const std::string* text)
{
    if (!text)
        return false;
    bool whole = false;
    const TJSON json = TJSON::Parse(text->c_str(), text->size(), &whole);
    // Text that is no JSON object leaves settings untouched, yet the function still returns true.
    // Callers need to fill settings beforehand.
    if (json.IsValid() && json.IsObject()) {
        const TJSON maxHeight = json.GetMember("MaxHeight");
        if (maxHeight.IsInt())
            settings.maxHeight = static_cast<int32_t>(static_cast<uint32_t>(maxHeight.GetInt()));
        const TJSON preserve = json.GetMember("PreserveNativeFormat");
        if (preserve.IsBool())
            settings.preserveNativeFormat = preserve.GetBool();
        const TJSON enable60 = json.GetMember("enable60fps");
        if (enable60.IsBool())
            settings.enable60fps = enable60.GetBool();
        const TJSON deinterlace = json.GetMember("deinterlaceOnHost");
        if (deinterlace.IsBool())
            settings.deinterlaceOnHost = deinterlace.GetBool();
        const TJSON quality = json.GetMember("qualityMultiplier");
        if (quality.IsDouble())
            settings.qualityMultiplier = quality.GetDouble();
    }
    return true;
}

std::string WriteEncoderSettings(const DeviceEncoderSettings& settings)
{
    // The keys must stay spelled as in ReadEncoderSettings, which skips members it does not find.
    TJSON json = TJSON::EmptyObject();
    json.SetInt("MaxHeight", settings.maxHeight);
    json.SetBool("PreserveNativeFormat", settings.preserveNativeFormat);
    json.SetBool("deinterlaceOnHost", settings.deinterlaceOnHost);
    json.SetDouble("qualityMultiplier", settings.qualityMultiplier);
    json.SetBool("enable60fps", settings.enable60fps);
    return json.ToString(nullptr);
}

bool IsBFrameStreamingDisabled()
{
    return NSUserDefaults::standardUserDefaults()->boolForKey("VLRDisableBFramesForStreaming");
}

bool MatchesFirstDevicePair(uint16_t vendorID, uint16_t productID)
{
    // The IDs are decimal here: 4452 is 0x1164 and 86 is 0x0056. No device satisfies both this
    // test and MatchesSecondDevicePair, whose product is 93.
    return (vendorID == kKTAVMakerUSBVendorID && productID == 92) || (vendorID == 4452 && productID == 86);
}

bool MatchesSecondDevicePair(uint16_t vendorID, uint16_t productID)
{
    return vendorID == kKTAVMakerUSBVendorID && productID == 93;
}

void SetProcessFlag()
{
    // Nothing here lowers the flag again. The atomic store is sequentially consistent, so a thread
    // that reads true also sees what was written before this call.
    gProcessFlag = true;
}

bool GetProcessFlag()
{
    return gProcessFlag;
}
