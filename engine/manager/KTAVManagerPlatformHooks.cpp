/*
 * Answers the manager's platform questions: which devices, observers and encoders exist, what a
 * GPU buffer type means, and whether a device text fits a list of names. Most device answers come
 * from KTAVDevicePlatformInterface; the encoder list instead reads the manager's settings and
 * tries a real encoder against them. The functions keep no state between calls, so each list is
 * built anew and reflects the moment of the call. An observer or encoder that fails is left out of
 * its list and does not make the whole call fail.
 */
#include "engine/manager/KTAVManagerPlatformHooks.h"

#include "engine/buffers/KTAVFourCC.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVDevicePlatformInterface.h"
#include "engine/manager/KTAVManager.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "engine/units/KTAVVideoEncoderInterface.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRegularExpression.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <algorithm>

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
    // A database that is already filled is kept, so a second start of the manager does not load it
    // again.
    if (devices.CapabilitiesDatabaseHasEntries())
        return KTAVResult::Ok;
    // A missing bundle is a missing file: the start goes on without the database.
    const std::string folder = EngineResourceFolder();
    KTAVResult result = folder.empty() ? KTAVResult(KTAVResult::ErrNotFound) : devices.LoadCapabilitiesDatabase(folder);
    // The failure is reported and logged here and also returned, which leaves the decision about
    // going on to the caller.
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
        // A null subject is passed over before Init is called on it. The type below is given only
        // to subjects whose Init succeeded.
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
    // The loop variable is a copy on purpose: the elements of a braced list are const, so strings
    // and other contents can be moved only out of a copy.
    for (std::vector<KTAVSourceDescriptor> more : {devices.GetUSBSourceDescriptors(), devices.GetCoreAudioSourceDescriptors()})
        sources.insert(sources.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return sources;
}

std::vector<KTAVVideoEncoderDescriptor> GetAvailableVideoEncodersPlatformSpecific()
{
    // The platform's own encoder is the only candidate; the first entry is
    // the settings' default choice.
    struct Candidate {
        int32_t encoderType;
        const char* name;
    };
    static const Candidate kCandidates[] = {{6, "VideoToolbox"}};

    std::vector<KTAVVideoEncoderDescriptor> encoders;
    for (const Candidate& candidate : kCandidates) {
        // The test starts from the user's encoder settings and overrides only size and frame rate,
        // so the remaining choices are checked as they are set.
        const KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
        KTAVVideoEncoderConfiguration wanted = settings.videoEncoderSettings;
        wanted.mWidth = 3840;
        wanted.mHeight = 2160;
        wanted.mFramerateFps = 60.0;

        KTAVVideoEncoderSelector selector;
        selector.mEncoderType = candidate.encoderType;
        selector.mAutomatic = false;
        // The probe is a real encoder, made only to be questioned. It is deinitialised at the end
        // of the round whether or not it passes the test.
        std::shared_ptr<KTAVFilter> probe = CreateVideoEncoderPlatformSpecific(selector, 1);
        auto* encoder = dynamic_cast<KTAVVideoEncoderInterface*>(probe.get());
        if (encoder == nullptr)
            continue;

        // Asked after size and frame rate are set, because the limit is looked up for that video
        // format.
        const double mbps = settings.videoEncoderBitRateLimits
                                .GetBitRateMbps(wanted.GetVideoFormat(), candidate.encoderType, 1.0)
                                .mbps;
        // A megabit counts as 1024 * 1024 bits here, so a limit of 40 gives 41943040.
        wanted.mMaxBitrateBps = static_cast<int64_t>(mbps * 1024 * 1024);
        wanted.SetBitRateMbps(true, mbps);

        KTAVVideoEncoderDescriptor entry;
        entry.mCapabilityFlags = encoder->GetCapabilityFlags(1);
        KTAVVideoEncoderConfiguration checked;
        if (encoder->TestConfiguration(wanted, checked, entry.mCheckFlags).Succeeded()) {
            // Assigns only the base part of the entry; the encoder's own fields are filled in one
            // by one below. The descriptor and the GPU ID are read while the probe is still
            // initialised.
            static_cast<KTAVUnitDescriptor&>(entry) = KTAVManager::MakeUnitDescriptor(probe);
            entry.mFilterType = 5;
            entry.mEncoderType = candidate.encoderType;
            entry.mGPUID = probe->GetIntProperty(kKTAVPropGPUID);
            // Stores the configuration the test handed back, not the one that was asked for.
            entry.mConfiguration = checked;
            entry.mEncoderName = candidate.name;
            encoders.push_back(entry);
        }
        probe->Deinit();
    }
    return encoders;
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

// Example: the text "Cam 12" with the pattern "Cam ([0-9]+)" and group 1 gives the key "12". The
// list {"12"} then matches, but {"1"} does not, although "1" occurs in the text. If the pattern
// does not match, {"Cam"} is enough, because the text contains it. Both comparisons are
// case-sensitive.
bool MatchNameInList(const std::string& text, const std::vector<std::string>& names, const std::string& pattern,
                     int group)
{
    if (names.empty())
        return false;
    // The key: the chosen group of a whole-text match of a pattern with
    // groups; empty otherwise (no match, no group, or a pattern that does not
    // compile, which counts as no match).
    std::string key;
    // Whole-text match: the pattern is anchored at both ends inside a
    // non-capturing group, once it is known to compile on its own (so its
    // parentheses cannot pair with the wrapper's).
    if (NSRegularExpression::regularExpressionWithPattern(NSStringFromUTF8(pattern), 0)) {
        // Without the group, the anchors on "a|b" would bind to one alternative each, and any text
        // starting with "a" would match. The separate compile above matters for a pattern such as
        // "a)(b", which is invalid alone but would become valid inside the wrapper.
        const auto expression = NSRegularExpression::regularExpressionWithPattern(
            NSStringFromUTF8("\\A(?:" + pattern + ")\\z"), 0);
        const NSString subject = NSStringFromUTF8(text);
        const auto match = expression ? expression->firstMatchInString(subject) : std::nullopt;
        // The wrapper's group does not capture, so it changes neither this count nor the
        // numbering. A pattern without groups leaves the key empty even for group 0.
        if (match && expression->numberOfCaptureGroups() > 0 && group >= 0) {
            const NSRange range = match->rangeAtIndex(static_cast<NSUInteger>(group));
            // A group that took no part in the match has no range; the key stays empty and the
            // plain search below decides.
            if (range.location != NSNotFound)
                key = NSStringToUTF8(subject.substr(range.location, range.length));
        }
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
