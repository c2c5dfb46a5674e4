// Reading a recording's metadata record from its side file and its 'udta'.

#include <cstdlib>
#include <memory>

#include "engine/containers/MP4FileFactory.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/recording/metadata/KTAVRecordingMetaDataJSON.h"
#include "portable-core/files/NoxFile.h"

namespace KTAV_MP4 {

// Without a side file, the JSON text is applied first and the iTunes items then fill the fields it
// left unset, so the JSON wins wherever both have a value.
KTAVResult ReadMetaDataFromMoov(const KTAVFileInterfacePtr& file, KTAVRecordingMetaData& metadata,
                                bool readCoverImage, bool sideFileRead) {
    if (!file) {
        return KTAVResult(KTAVResult::OkFileNotFound);
    }
    KTAVResult result(KTAVResult::ErrUnknown);
    // udta points into this buffer, so the buffer has to live until the items have been read.
    std::unique_ptr<uint8_t, decltype(&std::free)> moov(MP4Helper::ReadMoovAtom(file), &std::free);
    MP4_ATOM_POINTER udta = moov ? MP4Helper::FindChildAtom(moov.get(), "udta") : nullptr;
    if (!udta) {
        return result;
    }
    // From here on only a JSON text that does not parse can turn the result into a failure. What
    // ReadUdtaAtom returns is not looked at, so a 'udta' without "VLMR" still gives Ok.
    result = KTAVResult(KTAVResult::Ok);
    MP4UserData items;
    // With a side file read, only the cover image is wanted from the file.
    MP4Helper::ReadUdtaAtom(udta, items, readCoverImage, sideFileRead);
    items.fOwnsCoverImage = items.fCoverImageData != nullptr;  // the reader's copy, freed with the items
    if (!sideFileRead) {
        if (!items.fCustomText.empty()) {
            result = metadata.FromJSON(items.fCustomText);
        }
        // These fallbacks also run after a failed parse, so a recording with damaged JSON can
        // still show its title and rating.
        if (metadata.mContent.mTitle.empty()) metadata.mContent.mTitle = items.fNameText;
        if (metadata.mContent.mGame.empty()) metadata.mContent.mGame = items.fSnmText;
        if (metadata.mContent.mDescription.empty()) metadata.mContent.mDescription = items.fDescriptionText;
        if (metadata.mContent.mRating == -1) metadata.mContent.mRating = items.fRating;
    }
    // With any other type, a cover image already in metadata stays as it is.
    if (items.fCoverImageType == 1 || items.fCoverImageType == 2) {
        metadata.SetCoverImage(items.fCoverImageType, items.fCoverImageData,
                               static_cast<uint64_t>(items.fCoverImageSize));
    }
    return result;
}

// The file is opened before metadata is touched. A side file that cannot be read is no failure
// here: it only means that the text fields come from the file.
KTAVResult ReadMetaDataMP4(const std::string& path, KTAVRecordingMetaData& metadata, bool readCoverImage,
                           bool refreshFormat) {
    KTAVFileInterfacePtr file = MP4FileFactory::Create();
    KTAVResult opened = file->Open(path, false);
    if (!opened.Succeeded()) {
        opened.LogIfFailed("ReadMetaDataMP4() - Could not open file for reading <%s>", path.c_str());
        return opened;
    }
    const KTAVResult side = KTAV_Recording::ReadMetaDataJSON(path, metadata);
    // For .m4a files a side file that cannot be read is not logged.
    if (!side.Succeeded() && NoxFile_GetExtension(path) != ".m4a") {
        side.LogIfFailed("ReadMetaDataMP4() - Could not read meta data from JSON file <%s>", path.c_str());
    }
    KTAVResult result = ReadMetaDataFromMoov(file, metadata, readCoverImage, side.Succeeded());
    result.LogIfFailed("ReadMetaDataMP4() - Could not read meta data from MP4 file <%s>", path.c_str());

    // The location and the defaults below are set even when reading the 'udta' failed.
    metadata.mFile.mLocation = path;
    if (metadata.mContent.mTitle.empty()) {
        metadata.mContent.mTitle = NoxFile_GetFileName(path);
    }
    if (metadata.mFile.mCreationDate == 0) {
        metadata.mFile.mCreationDate = NoxFile_GetModificationTime(path);
    }
    if (refreshFormat) {
        // The frame rate is looked up only when the size is in the record or could be read from
        // the file.
        bool sizeKnown = true;
        KTCSizeInteger& size = metadata.mFormat.mVideoSize;
        if (size.width == 0 && size.height == 0) {
            int32_t width = 0;
            int32_t height = 0;
            sizeKnown = MP4Helper::GetVideoSize(file, width, height).Succeeded();
            if (sizeKnown) {
                size.width = width;
                size.height = height;
            }
        }
        if (sizeKnown && metadata.mFormat.mVideoFrameRate < 1.0) {
            double rate = 0;
            if (MP4Helper::GetSampleRate(file, rate, true).Succeeded()) {
                metadata.mFormat.mVideoFrameRate = rate;
            }
        }
        // Durations under 10 ms count as missing: 9999 is replaced, 10000 is kept.
        if (metadata.mFormat.mVideoDurationUsec <= 9999) {
            double seconds = 0;
            // The bound keeps the conversion in range: 9.2e12 seconds are 9.2e18 microseconds,
            // just below the int64_t maximum of about 9.22e18. A NaN fails both comparisons and is
            // dropped too.
            if (MP4Helper::GetDuration(file, seconds).Succeeded() && seconds >= 0 && seconds < 9.2e12) {
                metadata.mFormat.mVideoDurationUsec = static_cast<int64_t>(seconds * 1000000.0);
            }
        }
    }
    return result;
}

}  // namespace KTAV_MP4
