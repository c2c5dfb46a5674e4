#pragma once

// The platform hooks of the engine manager: its start-up and teardown, the
// platform's part of the source list, the device observer subjects and the
// usable video encoders. The unit-creating hooks live with the units
// (engine/units/KTAVPlatformHooks.h), the folder hooks with the files
// (portable-core/files/KTAVPlatformDirectories.h), the logging hook with the
// settings reader (engine/settings/KTAVSettingsPlatformHooks.h).

#include "engine/core/KTAVResult.h"
#include "engine/manager/KTAVDeviceObserverSubjectInterface.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "engine/manager/KTAVVideoEncoderDescriptor.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The last step of KTAVManager::Init: loads the device-capabilities database
// from the main bundle's "KTAVResources.bundle" unless it holds entries
// already. Ok, or the load's failure (ErrNotFound also when the bundle is
// missing).
KTAVResult InitManagerPlatformSpecific();
// Nothing to do on this platform.
void DeinitManagerPlatformSpecific();
void DestroyManagerPlatformSpecific();

// The AVFoundation, USB and CoreAudio subjects, each initialised and given
// subject type 2; a subject whose Init fails is left out.
std::list<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> CreateDeviceObserversPlatformSpecific();
// The capture devices present now: cameras, then the maker's USB capture
// devices, then CoreAudio capture devices.
std::vector<KTAVSourceDescriptor> GetAvailableSourcesPlatformSpecific();
// The platform's video encoders that pass their check of the settings'
// configuration at 2160p60: the one candidate is VideoToolbox (named
// "VideoToolbox"), its mask as the encoder's check leaves it.
std::vector<KTAVVideoEncoderDescriptor> GetAvailableVideoEncodersPlatformSpecific();

// The GPU buffer type of GPU video buffers: 1.
int32_t GetDefaultGPUBufferType();
// 0 for type 0, 'NV12' for type 1; any other type is reported and gives 0.
uint32_t GetGPUBufferTypeFourCC(int32_t type);

// Matches the whole text against the ECMAScript pattern. When it matches and
// the pattern has a capture group, the sub-match of index group (0 the whole
// match, empty past the groups) is the key, which must equal a name; with an
// empty key some name must occur in the text. A pattern that does not
// compile counts as no match. False for an empty list.
bool MatchNameInList(const std::string& text, const std::vector<std::string>& names, const std::string& pattern,
                     int group);

// "KTAV Version 1.0".
std::string GetEngineVersionText();
