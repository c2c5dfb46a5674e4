#include "engine/devices/KTAVFirmwareEntry.h"

#include "engine/settings/KTAVNlohmannJSON.h"

namespace {

int32_t Int32(const nlohmann::json& object, const char* key, int32_t defaultValue)
{
    return static_cast<int32_t>(GetJSONInt(object, key, defaultValue));
}

} // namespace

void KTAVFirmwareEntry::Parse(const nlohmann::json& object)
{
    mFileName = GetJSONString(object, "fileName", "");
    mVersion = KTAVFirmwareVersion(Int32(object, "version", -1), Int32(object, "versionFormat", 0));
    mUpdateDurationSeconds = Int32(object, "updateDurationSec", 0);
    mHiddenFirmwareUpdate = GetJSONBool(object, "hiddenFirmwareUpdate", false);
    mPostAction = Int32(object, "postAction", -1);
    mUpdateOrder = Int32(object, "updateOrder", -1);
    mMustDisconnectHDMI = GetJSONBool(object, "mustDisconnectHDMI", false);
}
