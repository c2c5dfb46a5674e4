/*
 * Fills a video capture record from one JSON object, with a second record supplying the scalar
 * fields the object lacks, and answers firmware questions from the result. ParseEntry has to run
 * first, since the update checks read the firmware table and the HDR minimum it sets. Firmware
 * entries and resolution sets come from the object alone and are not copied from the defaults.
 */
#include "engine/devices/KTAVDeviceCapabilitiesVideoCapture.h"

#include "engine/devices/KTAVDeviceFamily.h"
#include "engine/settings/KTAVNlohmannJSON.h"

namespace {

// Integers are read in 32 bits, their sign kept.
int32_t Int32(const nlohmann::json& object, const char* key, int64_t defaultValue)
{
    return static_cast<int32_t>(GetJSONInt(object, key, defaultValue));
}

// Adds to the set without clearing it, and adds nothing when no array is read. A number missing
// from an element counts as 0.
void ReadResolutions(const nlohmann::json& entry, const char* key, KTAVResolutionSet& set)
{
    nlohmann::json list;
    if (!GetJSONArray(entry, key, list))
        return;
    for (const auto& element : list) {
        KTAVResolutionEntry resolution;
        resolution.mWidth = Int32(element, "width", 0);
        resolution.mHeight = Int32(element, "height", 0);
        resolution.mFrameRate = GetJSONFloat(element, "frameRate", 0);
        set.insert(resolution);
    }
}

// The first character sits in the lowest byte: 0x3231564E gives 0x4E 'N' at shift 0, then 'V' and
// '1', and 0x32 '2' at shift 24, so "NV12".
std::string FourCCText(KTAVFourCC code)
{
    if (code == 0)
        return "    ";
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<size_t>(i)] = static_cast<char>((code >> (8 * i)) & 0xFF);
    return text;
}

// The reverse of FourCCText for four-character text; any other length gives 0. The cast to uint8_t
// keeps a byte of 0x80 or more from extending its sign over the higher bytes.
KTAVFourCC FourCCFromText(const std::string& text)
{
    if (text.size() != 4)
        return 0;
    KTAVFourCC code = 0;
    for (int i = 0; i < 4; ++i)
        code |= static_cast<KTAVFourCC>(static_cast<uint8_t>(text[static_cast<size_t>(i)])) << (8 * i);
    return code;
}

} // namespace

KTAVDeviceCapabilitiesVideoCapture::KTAVDeviceCapabilitiesVideoCapture() = default;

KTAVDeviceCapabilitiesVideoCapture::~KTAVDeviceCapabilitiesVideoCapture() = default;

// Each scalar key falls back to the same field of defaults, so an entry in the file needs to name
// only what differs. With a default startDelayMs of 200, an entry without that key gets 200, and
// one that says 0 gets 0.
void KTAVDeviceCapabilitiesVideoCapture::ParseEntry(const nlohmann::json& entry,
                                                    const KTAVDeviceCapabilitiesVideoCapture& defaults)
{
    mName = GetJSONString(entry, "name", defaults.mName);
    mIdentity.mBus = Int32(entry, "bus", defaults.mIdentity.mBus);
    mIdentity.mVendorID = static_cast<uint16_t>(Int32(entry, "vendorID", defaults.mIdentity.mVendorID));
    mIdentity.mProductID = static_cast<uint16_t>(Int32(entry, "productID", defaults.mIdentity.mProductID));
    // Derived rather than read from the JSON, so the bus, vendor and product above have to be set
    // first.
    mFamily = GetDeviceFamily(mIdentity);

    // The key is "firmware" followed by the part's name. The part number is stored even when the
    // object is absent, so an entry's mPart agrees with its index.
    for (int part = 0; part < 4; ++part) {
        KTAVFirmwareEntry& firmware = mFirmware[static_cast<size_t>(part)];
        firmware.mPart = part;
        nlohmann::json object;
        if (GetJSONObject(entry, "firmware" + KTAVFirmwarePartName(part), object))
            firmware.Parse(object);
    }

    mDefaultEDID = GetJSONString(entry, "defaultEDID", defaults.mDefaultEDID);
    mSupportsCustomEDID = GetJSONBool(entry, "supportsCustomEDID", defaults.mSupportsCustomEDID);
    mSupportsEDIDMode = GetJSONBool(entry, "supportsEDIDMode", defaults.mSupportsEDIDMode);
    mSupportsVideoColorRange = GetJSONBool(entry, "supportsVideoColorRange", defaults.mSupportsVideoColorRange);
    mSupportsPictureSettings = GetJSONBool(entry, "supportsPictureSettings", defaults.mSupportsPictureSettings);
    mSupportsHDRAsInput = GetJSONBool(entry, "supportsHDRAsInput", defaults.mSupportsHDRAsInput);
    mSupportsHDRTonemapping = GetJSONBool(entry, "supportsHDRTonemapping", defaults.mSupportsHDRTonemapping);
    mSupportsHDRRecording = GetJSONBool(entry, "supportsHDRRecording", defaults.mSupportsHDRRecording);
    mSupports10BitVideo = GetJSONBool(entry, "supports10BitVideo", defaults.mSupports10BitVideo);
    mAllowHDRModeChange = GetJSONBool(entry, "allowHDRModeChange", defaults.mAllowHDRModeChange);
    mMinimumFirmwareMCUForHDR = Int32(entry, "minimumFirmwareMCUForHDR", defaults.mMinimumFirmwareMCUForHDR);
    mAvailableAudioInputs = Int32(entry, "availableAudioInputs", defaults.mAvailableAudioInputs);
    mAudioLatency100ns = Int32(entry, "audioLatency100ns", defaults.mAudioLatency100ns);
    mStartDelayMs = Int32(entry, "startDelayMs", defaults.mStartDelayMs);
    mHideEDIDMode = GetJSONBool(entry, "hideEDIDMode", defaults.mHideEDIDMode);
    mHideDisplayEDID = GetJSONBool(entry, "hideDisplayEDID", defaults.mHideDisplayEDID);
    // The JSON key ends in "Sec" and the field in Seconds; the number is stored without
    // conversion.
    mUpdateReappearanceIntervalSeconds =
        Int32(entry, "updateReappearanceIntervalSec", defaults.mUpdateReappearanceIntervalSeconds);
    mSupportsMultipleFirmwareUpdates =
        GetJSONBool(entry, "supportsMultipleFirmwareUpdates", defaults.mSupportsMultipleFirmwareUpdates);
    mIntervalHDRHysteresisMs = Int32(entry, "intervalHDRHysteresisMsec", defaults.mIntervalHDRHysteresisMs);

    // The JSON holds the code as four characters, so the default is turned into text for the
    // lookup. A string of another length gives 0, not the default.
    mPreferredColorSpace =
        FourCCFromText(GetJSONString(entry, "preferredColorSpace", FourCCText(defaults.mPreferredColorSpace)));

    ReadResolutions(entry, "maxResolutions", mMaxResolutions);
    ReadResolutions(entry, "resolutionBlacklist", mResolutionBlacklist);
}

bool KTAVDeviceCapabilitiesVideoCapture::IsFirmwareUpdateAvailable(const KTAVFirmwareVersion& running, int part,
                                                                   bool hidden) const
{
    // part indexes the four firmware entries, so its range is checked before the lookup. An
    // invalid running version offers no update, since there is nothing to compare.
    if (part < 0 || part > 3 || !running.IsValid())
        return false;
    const KTAVFirmwareEntry& entry = mFirmware[static_cast<size_t>(part)];
    if (hidden == entry.mHiddenFirmwareUpdate || !entry.mVersion.IsValid())
        return false;
    if (running.mFormat == 1)
        return running.ToString() < entry.mVersion.ToString();
    return running.mValue < entry.mVersion.mValue;
}

bool KTAVDeviceCapabilitiesVideoCapture::RequiresFirmwareUpdateForHDR(int64_t runningMCUVersion) const
{
    // A running version of -1 asks for no update; without this test it would compare as lower than
    // any minimum of 0 or more.
    if (runningMCUVersion == -1)
        return false;
    // An update is required only if the running version is too old and the version listed for part
    // 1 reaches the minimum. With a minimum of 10 and 5 running, a listed 12 gives true, but a
    // listed 8 gives false, because installing it would still not reach 10. A running version
    // equal to the minimum is enough.
    return runningMCUVersion < mMinimumFirmwareMCUForHDR &&
           mMinimumFirmwareMCUForHDR <= mFirmware[1].mVersion.mValue;
}
