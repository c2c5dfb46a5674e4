#include "engine/manager/KTAVManagerPlatformHooks.h"

#include "engine/buffers/KTAVFourCC.h"
#include "engine/manager/KTAVDevicePlatformInterface.h"
#include "platform/foundation/NSBundle.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <algorithm>
#include <regex>

namespace {

constexpr int32_t kInitialisedSubjectType = 2;

// The resource folder of the engine's resource bundle; empty when the main
// bundle holds none.
std::string EngineResourceFolder()
{
    const std::string path = NSBundle::mainBundle()->pathForResource("KTAVResources", "bundle");
    if (path.empty())
        return std::string();
    std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(path);
    return bundle ? bundle->resourcePath() : std::string();
}

} // namespace

KTAVResult InitManagerPlatformSpecific()
{
    KTAVDevicePlatformInterface& devices = KTAVDevicePlatformInterface::Get();
    if (devices.CapabilitiesDatabaseHasEntries())
        return KTAVResult::Ok;
    // A missing bundle is a missing file: the start goes on without the database.
    const std::string folder = EngineResourceFolder();
    KTAVResult result = folder.empty() ? KTAVResult(KTAVResult::ErrNotFound) : devices.LoadCapabilitiesDatabase(folder);
    if (!result.Succeeded()) {
        KTAVAssertionFailed();
        result.LogIfFailed("InitManagerPlatformSpecific()");
    }
    return result;
}

void DeinitManagerPlatformSpecific() {}

void DestroyManagerPlatformSpecific() {}

std::list<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> CreateDeviceObserversPlatformSpecific()
{
    std::list<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> subjects;
    for (std::shared_ptr<KTAVDeviceObserverSubjectInterface>& subject :
         KTAVDevicePlatformInterface::Get().MakeDeviceObserverSubjects()) {
        if (!subject || !subject->Init().Succeeded())
            continue;
        subject->SetType(kInitialisedSubjectType);
        subjects.push_back(std::move(subject));
    }
    return subjects;
}

std::vector<KTAVSourceDescriptor> GetAvailableSourcesPlatformSpecific()
{
    KTAVDevicePlatformInterface& devices = KTAVDevicePlatformInterface::Get();
    std::vector<KTAVSourceDescriptor> sources = devices.GetAVCaptureSourceDescriptors();
    for (std::vector<KTAVSourceDescriptor> more : {devices.GetUSBSourceDescriptors(), devices.GetCoreAudioSourceDescriptors()})
        sources.insert(sources.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return sources;
}

std::vector<KTAVVideoEncoderDescriptor> GetAvailableVideoEncodersPlatformSpecific()
{
    return {};
}

int32_t GetDefaultGPUBufferType()
{
    return 1;
}

uint32_t GetGPUBufferTypeFourCC(int32_t type)
{
    switch (type) {
    case 0:
        return 0;
    case 1:
        return KTAVMakeFourCC("NV12");
    default:
        KTAVAssertionFailed();
        return 0;
    }
}

bool MatchNameInList(const std::string& text, const std::vector<std::string>& names, const std::string& pattern,
                     int group)
{
    if (names.empty())
        return false;
    // The key: the chosen group of a whole-text match of a pattern with
    // groups; empty otherwise (no match, no group, or a pattern that does not
    // compile, which counts as no match).
    std::string key;
    try {
        const std::regex expression(pattern, std::regex::ECMAScript);
        std::smatch match;
        if (std::regex_match(text, match, expression) && expression.mark_count() > 0)
            key = group >= 0 && static_cast<size_t>(group) < match.size() ? match[group].str() : std::string();
    } catch (const std::regex_error&) {
        key.clear();
    }
    if (!key.empty())
        return std::find(names.begin(), names.end(), key) != names.end();
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return text.find(name) != std::string::npos; });
}

std::string GetEngineVersionText()
{
    return "KTAV Version 1.0";
}
