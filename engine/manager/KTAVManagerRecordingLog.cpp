// The recording log a recording start opens.

#include "engine/core/KTAVFileLogger.h"
#include "engine/manager/KTAVManager.h"

void KTAVManager::StartRecordingLogFile(int32_t recordingType, const std::string& recordingID)
{
    const std::shared_ptr<KTAVFileLogger> logger = GetFileLogger();
    if (!logger || logger->IsOpen())
        return;
    const std::string namePart = GetRecordingFilePrefix(recordingType);
    const std::string folder = GetEngineSettings().logRecordingsFolder;
    if (folder.empty() || !logger->Open(folder, namePart))
        return;
    logger->Log(2, "Recording started: type %d (%s), ID %s", static_cast<int>(recordingType), namePart.c_str(),
                recordingID.c_str());
}
