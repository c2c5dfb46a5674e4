// The recording log a recording start opens.

#include "engine/core/KTAVFileLogger.h"
#include "engine/manager/KTAVManager.h"

// Opens a log named by the recording type alone, and does nothing without a logger, with a log
// already open or with no folder set.
void KTAVManager::StartRecordingLogFile(int32_t recordingType, const std::string& /*recordingName*/)
{
    const std::shared_ptr<KTAVFileLogger> logger = GetFileLogger();
    if (!logger || logger->IsOpen())
        return;
    const std::string namePart = GetRecordingFilePrefix(recordingType);
    const std::string folder = GetEngineSettings().logRecordingsFolder;
    if (!folder.empty())
        logger->Open(folder, namePart);
}
