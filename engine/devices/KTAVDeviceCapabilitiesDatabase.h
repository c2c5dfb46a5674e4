#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/devices/KTAVDeviceCapabilitiesVideoCapture.h"
#include "engine/devices/KTAVDeviceIdentity.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TJSON;

// The engine's knowledge of the capture devices it supports, read once from
// "VelmoraDeviceCapabilities.json". One per process; loaded during engine
// initialisation and only read afterwards (no lock).
class KTAVDeviceCapabilitiesDatabase {
public:
    static constexpr const char* kFileName = "VelmoraDeviceCapabilities.json";

    static KTAVDeviceCapabilitiesDatabase& GetInstance();

    // Remembers the folder, then reads folder/VelmoraDeviceCapabilities.json
    // (the name alone for an empty folder). ErrNotFound without the file,
    // ErrUnknown for a file that is not one whole JSON value; both leave the
    // flag and the list. Otherwise replaces both and answers Ok.
    KTAVResult Load(const std::string& folder);
    // The same from text, without touching the folder (the file's reader).
    KTAVResult LoadText(const std::string& text);
    bool HasEntries() const { return !mEntries.empty(); }
    // Copies the first entry of that identity into *out: Ok. Without one,
    // ErrNotFound, or with all devices allowed the first entry and
    // OkButIncomplete (ErrNotFound when there is none). ErrNullPointer
    // without an out object.
    KTAVResult FindVideoCaptureCapabilities(const KTAVDeviceIdentity& identity,
                                            const KTAVDeviceCapabilitiesVideoCapturePtr& out) const;
    // All devices when allowed; otherwise families 1 to 3.
    bool IsDeviceSupported(const KTAVDeviceIdentity& identity) const;
    bool IsVendorProductKnown(uint16_t vendorID, uint16_t productID) const;

    // Builds a flag and list from a parsed file.
    static void ParseDatabase(const nlohmann::json& root, bool& allowAllDevices,
                              std::vector<KTAVDeviceCapabilitiesVideoCapture>& entries);

    bool GetAllowAllDevices() const { return mAllowAllDevices.load(std::memory_order_relaxed); }
    // May change while devices are being checked on other threads.
    void SetAllowAllDevices(bool allow) { mAllowAllDevices.store(allow, std::memory_order_relaxed); }
    const std::vector<KTAVDeviceCapabilitiesVideoCapture>& GetEntries() const { return mEntries; }
    const std::string& GetFolder() const { return mFolder; }
    // Back to empty (tests).
    void Clear();

private:
    KTAVDeviceCapabilitiesDatabase() = default;
    // Replaces the flag and the list by those of a whole value read: Ok, or
    // ErrUnknown (both left) for one nlohmann cannot read.
    KTAVResult Adopt(const TJSON& value);

    std::atomic<bool> mAllowAllDevices{false};
    std::vector<KTAVDeviceCapabilitiesVideoCapture> mEntries;
    std::string mFolder;
};
