/*
 * Turns the capabilities JSON into a flag and an ordered list of video capture records, then
 * answers lookups from them. A file or a text goes through TJSON into Adopt, which has
 * ParseDatabase build new contents and swaps them in only after parsing succeeded. Order in the
 * list matters, because lookups take the first match and the fallback is the first entry.
 */
#include "engine/devices/KTAVDeviceCapabilitiesDatabase.h"

#include "engine/devices/KTAVDeviceFamily.h"
#include "engine/settings/KTAVNlohmannJSON.h"
#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixReadRegularFile.h"
#include "portable-core/JSON/TJSON.h"
#include "portable-core/files/NoxFile.h"

namespace {

const char* const kDefaultsName = "DirectShow Defaults";

} // namespace

KTAVDeviceCapabilitiesDatabase& KTAVDeviceCapabilitiesDatabase::GetInstance()
{
    // Held by a pointer that is never deleted, so no destructor runs at exit and late callers
    // still find a live object.
    static KTAVDeviceCapabilitiesDatabase* const sDatabase = new KTAVDeviceCapabilitiesDatabase();
    return *sDatabase;
}

// The file passes through the engine's reader and back to text before
// nlohmann reads it, so a zero fraction (60.0) arrives as an integer.
KTAVResult KTAVDeviceCapabilitiesDatabase::Adopt(const TJSON& value)
{
    const nlohmann::json root = ParseJSONLeniently(value.ToString(nullptr));
    if (root.is_discarded())
        return KTAVResult::ErrUnknown;
    bool allowAll = false;
    std::vector<KTAVDeviceCapabilitiesVideoCapture> entries;
    // Parsing fills locals, so a text refused above leaves the current flag and list in place.
    ParseDatabase(root, allowAll, entries);
    mAllowAllDevices = allowAll;
    mEntries = std::move(entries);
    return KTAVResult::Ok;
}

KTAVResult KTAVDeviceCapabilitiesDatabase::Load(const std::string& folder)
{
    // Stored before the file is looked for, so GetFolder reports the last folder tried even when
    // loading fails.
    mFolder = folder;
    const std::string path = folder.empty() ? std::string(kFileName) : folder + "/" + kFileName;
    if (!NoxFile_Exists(path) || NoxFile_DirectoryExists(path))
        return KTAVResult::ErrNotFound;
    TJSON value;
    bool whole = false;
    int readError = 0;
    if (!TJSONReadFile(path, value, &whole, &readError) || !whole) {
        // No read error means the content was not one whole JSON value, which is answered without
        // a log line; a real read error is logged with its text.
        if (readError == 0)
            return KTAVResult::ErrUnknown;
        const KTAVResult unread(KTAVResult::ErrUnknown, "could not read \"%s\": %s", path.c_str(),
                                PosixReadFileErrorText(readError).c_str());
        NSLog("Device capabilities: %s", unread.GetMessage().c_str());
        return unread;
    }
    return Adopt(value);
}

KTAVResult KTAVDeviceCapabilitiesDatabase::LoadText(const std::string& text)
{
    bool whole = false;
    const TJSON value = TJSON::Parse(text.data(), text.size(), &whole);
    if (!whole)
        return KTAVResult::ErrUnknown;
    return Adopt(value);
}

void KTAVDeviceCapabilitiesDatabase::ParseDatabase(const nlohmann::json& root, bool& allowAllDevices,
                                                   std::vector<KTAVDeviceCapabilitiesVideoCapture>& entries)
{
    allowAllDevices = false;
    entries.clear();
    nlohmann::json list;
    // Without the array the result is empty and the flag stays false, even if the root sets
    // "allowAllDevices".
    if (!GetJSONArray(root, "deviceCapabilities", list))
        return;
    const KTAVDeviceCapabilitiesVideoCapture builtIn;
    KTAVDeviceCapabilitiesVideoCapture defaults;
    // A separate first pass finds the defaults, so their position in the file does not matter.
    // They are parsed over the built-in values, and later entries over them.
    for (const auto& element : list) {
        if (GetJSONString(element, "name", "") == kDefaultsName) {
            defaults.ParseEntry(element, builtIn);
            break;
        }
    }
    allowAllDevices = GetJSONBool(root, "allowAllDevices", false);
    // The defaults element is not left out, so it also becomes an entry and can be the first one.
    for (const auto& element : list) {
        KTAVDeviceCapabilitiesVideoCapture entry;
        entry.ParseEntry(element, defaults);
        entries.push_back(std::move(entry));
    }
}

KTAVResult KTAVDeviceCapabilitiesDatabase::FindVideoCaptureCapabilities(
    const KTAVDeviceIdentity& identity, const KTAVDeviceCapabilitiesVideoCapturePtr& out) const
{
    if (!out)
        return KTAVResult::ErrNullPointer;
    // With duplicate identities the earlier entry wins.
    for (const auto& entry : mEntries) {
        if (entry.mIdentity == identity) {
            *out = entry;
            return KTAVResult::Ok;
        }
    }
    // All devices allowed: the first entry stands in; an empty list has none.
    if (!mAllowAllDevices || mEntries.empty())
        return KTAVResult::ErrNotFound;
    *out = mEntries.front();
    // The copy carries the first entry's own identity, not the one asked for; this code lets the
    // caller tell.
    return KTAVResult::OkButIncomplete;
}

bool KTAVDeviceCapabilitiesDatabase::IsDeviceSupported(const KTAVDeviceIdentity& identity) const
{
    if (mAllowAllDevices)
        return true;
    // The list is not consulted: the answer rests on the family derived from the identity, so it
    // does not depend on a loaded file.
    const int32_t family = GetDeviceFamily(identity);
    return family >= 1 && family <= 3;
}

bool KTAVDeviceCapabilitiesDatabase::IsVendorProductKnown(uint16_t vendorID, uint16_t productID) const
{
    if (mAllowAllDevices)
        return true;
    // Compares only the two USB numbers, so entries that differ in bus count as the same product.
    for (const auto& entry : mEntries)
        if (entry.mIdentity.mVendorID == vendorID && entry.mIdentity.mProductID == productID)
            return true;
    return false;
}

void KTAVDeviceCapabilitiesDatabase::Clear()
{
    mAllowAllDevices = false;
    mEntries.clear();
    mFolder.clear();
}
