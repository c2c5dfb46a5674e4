// Writing a recording's metadata record into its "VLMR" atom and side file.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/containers/CDataAtom.h"
#include "engine/containers/KTAVRecordingLibraryInterface.h"
#include "engine/containers/MP4FileFactory.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/recording/metadata/KTAVRecordingMetaDataJSON.h"
#include "engine/units/KTAVEngineSettingsProviderInterface.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace KTAV_MP4 {

namespace {

KTAVResult EmbedInMoov(const KTAVFileInterfacePtr& file, const KTAVRecordingMetaData& metadata) {
    int64_t moovPosition = -1;
    uint64_t moovSize = 0;
    std::unique_ptr<uint8_t, decltype(&std::free)> moov(MP4Helper::ReadMoovAtom(file, &moovPosition, &moovSize),
                                                        &std::free);
    // The walkers hand out only children that lie inside their parent.
    MP4_ATOM_POINTER udta = moov ? MP4Helper::FindChildAtom(moov.get(), "udta") : nullptr;
    MP4_ATOM_POINTER meta = MP4Helper::FindChildAtom(udta, "meta");
    MP4_ATOM_POINTER vlmr = MP4Helper::FindChildAtom(meta, "VLMR");
    if (!vlmr) {
        return KTAVResult(KTAVResult::ErrNoData, "no 'moov'/'udta'/'meta'/'VLMR' to write the metadata into");
    }
    const uint64_t m = MP4Helper::GetAtomSize(vlmr);
    // The room: the atom and the first 'free' of 'meta' when it follows the
    // atom directly.
    uint64_t f = 0;
    MP4_ATOM_POINTER free = MP4Helper::FindChildAtom(meta, "free");
    if (free == vlmr + m) {
        f = MP4Helper::GetAtomSize(free);
    } else if (!free || free < vlmr) {
        KTAVAssertionFailed();
    }
    const uint64_t room = m + f;

    const std::string text = metadata.ToJSON();
    const uint64_t n = uint64_t{text.size()} + MP4Helper::GetAtomHeaderSize(CQtAtom::MakeType("VLMR", false)) +
                       MP4Helper::GetAtomHeaderSize(CQtAtom::MakeType("data", false));
    if (room < n || room > 0xFFFFFFFFull) {
        return KTAVResult(KTAVResult::ErrInsufficientMemory, "metadata needs %llu bytes, the room holds %llu",
                          static_cast<unsigned long long>(n), static_cast<unsigned long long>(room));
    }
    CQtAtom atom("VLMR");
    CDataAtom data(1, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    KTAVResult result = atom.AddChild(&data);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (result.Succeeded()) {
        result = atom.Serialize(&bytes, &size);
    }
    if (!result.Succeeded() || size != n) {
        atom.FreeBuffer(bytes);
        return result.Succeeded() ? KTAVResult(KTAVResult::ErrUnknown) : result;
    }
    std::memcpy(vlmr, bytes, size);
    atom.FreeBuffer(bytes);
    const uint64_t rest = room - n;
    if (rest >= 8) {
        CQtAtom::WriteUInt32(vlmr + n, static_cast<uint32_t>(rest));
        CQtAtom::WriteUInt32(vlmr + n + 4, CQtAtom::MakeType("free", false));
        std::memset(vlmr + n + 8, 0, static_cast<size_t>(rest - 8));
    } else if (rest > 0) {
        // Too small for a 'free': the atom keeps the bytes as zero padding.
        std::memset(vlmr + n, 0, static_cast<size_t>(rest));
        CQtAtom::WriteUInt32(vlmr, static_cast<uint32_t>(room));
    }
    return MP4Helper::UpdateAtomInFile(file, moov.get(), moovSize, moovPosition);
}

}  // namespace

KTAVResult EmbedMetaDataMP4(const KTAVFileInterfacePtr& file, const KTAVRecordingMetaData& metadata) {
    if (!file) {
        return KTAVResult(KTAVResult::OkFileNotFound);
    }
    KTAVResult result = EmbedInMoov(file, metadata);
    KTAVRecordingLibraryInterface::Get().SetLibraryDirtyDelayed(true, 600);
    return result;
}

KTAVResult WriteMetaDataMP4(const std::string& path, const KTAVRecordingMetaData& metadata, bool writeSideFile) {
    // An earlier rewrite cut short is finished (or dropped) first.
    MP4Helper::RecoverMP4(path);
    KTAVFileInterfacePtr file = MP4FileFactory::Create();
    KTAVResult opened = file->Open(path, true);
    if (!opened.Succeeded()) {
        opened.LogIfFailed("Could not open file for writing <%s>", path.c_str());
        return opened;
    }
    KTAVRecordingMetaData copy(metadata);
    int32_t width = 0;
    int32_t height = 0;
    if (MP4Helper::GetVideoSize(file, width, height).Succeeded()) {
        copy.mFormat.mVideoSize.width = width;
        copy.mFormat.mVideoSize.height = height;
        double rate = 0;
        if (MP4Helper::GetSampleRate(file, rate, true).Succeeded()) {
            copy.mFormat.mVideoFrameRate = rate;
        }
    }
    double seconds = 0;
    if (MP4Helper::GetDuration(file, seconds).Succeeded() && seconds >= 0 && seconds < 9.2e12) {
        copy.mFormat.mVideoDurationUsec = static_cast<int64_t>(seconds * 1000000.0);
    }
    // The side file first, whatever becomes of the atom: readers take the
    // side file before the file, so an edit too big for the atom's room is
    // still kept there.
    if (writeSideFile && KTAVEngineSettingsProviderInterface::Get().GetEngineSettings().activateNewLibraryStructure) {
        KTAV_Recording::WriteMetaDataJSON(path, copy);
    }
    return EmbedMetaDataMP4(file, copy);
}

}  // namespace KTAV_MP4
