/*
 * Static entry points through which the engine manager reaches the file player's source list and
 * the single recording helper with its file monitor and conversion worker. Install also installs
 * the recording control, so one call sets up both.
 */
#include "engine/recording/KTAVRecordingServices.h"

#include "engine/recording/KTAVRecordingControl.h"
#include "engine/recording/KTAVRecordingConversion.h"
#include "engine/recording/KTAVRecordingHelper.h"
#include "engine/recording/KTAVSourceFilePlayer.h"

std::vector<KTAVSourceDescriptor> KTAVRecordingServices::GetFilePlayerSourceDescriptors()
{
    return KTAVSourceFilePlayer::GetAvailableSources();
}

KTAVResult KTAVRecordingServices::StartRecordingFileMonitor(const std::string& folder)
{
    return KTAV_Recording::KTAVRecordingHelper::GetInstance().StartFileMonitor(folder);
}

KTAVResult KTAVRecordingServices::StopRecordingFileMonitor()
{
    return KTAV_Recording::KTAVRecordingHelper::GetInstance().StopFileMonitor();
}

KTAVResult KTAVRecordingServices::StartRecordingConversion(const std::string& folder)
{
    const auto& conversion = KTAV_Recording::KTAVRecordingHelper::GetInstance().GetConversion();
    conversion->RequestRescan();
    // The rescan is requested before this check so that a worker already running gets the request
    // too. The caller then sees OkNoDataChanged, and the folder passed in is not used.
    if (conversion->IsRunning())
        return KTAVResult::OkNoDataChanged;
    return conversion->Start(folder);
}

KTAVResult KTAVRecordingServices::StopRecordingConversion()
{
    return KTAV_Recording::KTAVRecordingHelper::GetInstance().GetConversion()->Stop();
}

void KTAVRecordingServices::Install()
{
    static KTAVRecordingServices* const sServices = new KTAVRecordingServices();
    KTAVRecordingServicesInterface::Install(sServices);
    KTAVRecordingControl::Install();
}
