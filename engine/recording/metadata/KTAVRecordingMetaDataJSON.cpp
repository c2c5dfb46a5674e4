#include "engine/recording/metadata/KTAVRecordingMetaDataJSON.h"

#include "platform/posix/PosixReadRegularFile.h"
#include "portable-core/JSON/TJSON.h"
#include "portable-core/files/NoxFile.h"

namespace KTAV_Recording {

std::string MetaDataJSONPath(const std::string& recordingPath) {
    return NoxFile_ReplaceExtension(recordingPath, ".json");
}

KTAVResult ReadMetaDataJSON(const std::string& recordingPath, KTAVRecordingMetaData& metadata) {
    const std::string sidePath = MetaDataJSONPath(recordingPath);
    if (NoxFile_GetExtension(recordingPath) == ".m4a" && !NoxFile_Exists(sidePath)) {
        return KTAVResult(KTAVResult::ErrNotFound);
    }
    TJSON json;
    bool whole = false;
    int readError = 0;
    // A damaged file would give part of a record: it counts as unreadable.
    if (!TJSONReadFile(sidePath, json, &whole, &readError) || !whole) {
        if (readError != 0) {
            return KTAVResult(KTAVResult::ErrCouldNotOpenFile, "could not read <%s>: %s", sidePath.c_str(),
                              PosixReadFileErrorText(readError).c_str());
        }
        return KTAVResult(KTAVResult::ErrCouldNotOpenFile, "could not read <%s>", sidePath.c_str());
    }
    return metadata.FromJSON(json.ToString(nullptr));
}

KTAVResult WriteMetaDataJSON(const std::string& recordingPath, const KTAVJSONSerializationInterface& object) {
    const std::string sidePath = MetaDataJSONPath(recordingPath);
    const std::string text = object.ToJSON();
    bool whole = false;
    TJSON json = TJSON::Parse(text.data(), text.size(), &whole);
    if (!whole || !TJSONWriteFile(sidePath, json)) {
        return KTAVResult(KTAVResult::ErrCouldNotOpenFile, "could not write <%s>", sidePath.c_str());
    }
    return KTAVResult(KTAVResult::Ok);
}

}  // namespace KTAV_Recording
