// MP4Helper: the 'moov' tree of a recording and its user data.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/codecs/bitstream/ApproximateFraction.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/containers/CAvc1Atom.h"
#include "engine/containers/CAvccAtom.h"
#include "engine/containers/CColrAtom.h"
#include "engine/containers/CDataAtom.h"
#include "engine/containers/CDrefAtom.h"
#include "engine/containers/CEsdsAtom.h"
#include "engine/containers/CElstAtom.h"
#include "engine/containers/CFreeAtom.h"
#include "engine/containers/CHdlrAtom.h"
#include "engine/containers/CHvc1Atom.h"
#include "engine/containers/CHvccAtom.h"
#include "engine/containers/CLoadAtom.h"
#include "engine/containers/CMdhdAtom.h"
#include "engine/containers/CMetaAtom.h"
#include "engine/containers/CMp4aAtom.h"
#include "engine/containers/CMvhdAtom.h"
#include "engine/containers/CPaspAtom.h"
#include "engine/containers/CSmhdAtom.h"
#include "engine/containers/CStcoAtom.h"
#include "engine/containers/CStscAtom.h"
#include "engine/containers/CStsdAtom.h"
#include "engine/containers/CStssAtom.h"
#include "engine/containers/CStszAtom.h"
#include "engine/containers/CSttsAtom.h"
#include "engine/containers/CTkhdAtom.h"
#include "engine/containers/CTrefAtom.h"
#include "engine/containers/CUdtaAtom.h"
#include "engine/containers/CUrlAtom.h"
#include "engine/containers/CUuidAtom.h"
#include "engine/containers/CVmhdAtom.h"
#include "engine/containers/MP4Helper.h"
#include "engine/core/KTAVApplicationFolders.h"
#include "engine/core/KTAVStringUtilities.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/files/PlatformFilePrimitives.h"

namespace KTAV_MP4 {

namespace {

const uint8_t kUuid[16] = {0x6B, 0x68, 0x40, 0xF2, 0x5F, 0x24, 0x4F, 0xC5,
                           0xBA, 0x39, 0xA5, 0x1B, 0xCF, 0x03, 0x23, 0xF3};

// Drops the fraction and keeps the low 32 bits. The step through int64_t is needed because
// converting a double outside the range of uint32_t directly is undefined; through it,
// 4294967297.0 gives 1.
uint32_t ToU32(double value) { return static_cast<uint32_t>(static_cast<int64_t>(value)); }

// The sample entry of a video description with its children.
void AddVideoSampleEntry(CStsdAtom& stsd, const MP4TrackDescription& d, int32_t width, int32_t height) {
    CUuidAtom uuid(kUuid, 16, 1);
    if (d.IsH264()) {
        const H264StreamInfo& info = d.fH264Info;
        // The entry is a local object, so it has to receive all its children before it goes into
        // the 'stsd' and the function returns.
        CAvc1Atom entry(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        CAvccAtom avcc(info);
        entry.AddChild(&avcc);
        entry.AddChild(&uuid);
        int32_t h = 1;
        int32_t v = 1;
        // A sample aspect of 0 means none is known and leaves both spacings at 1, so no 'pasp' is
        // written.
        if (info.sampleAspect != 0) {
            int32_t numerator = 1;
            int32_t denominator = 1;
            ApproximateFraction(numerator, denominator, info.sampleAspect);
            h = denominator;
            v = numerator;
        }
        // Square samples need no 'pasp', and a fraction with a zero term is not written either.
        if (h != v && h != 0 && v != 0) {
            CPaspAtom pasp(static_cast<uint32_t>(h), static_cast<uint32_t>(v));
            entry.AddChild(&pasp);
        }
        int32_t primaries;
        int32_t transfer;
        int32_t matrix;
        const H264VUIParameters& vui = info.sps.vui;
        // Each flag tells whether the next level of the stream's VUI is present, so the colour
        // codes count only when all three are set. Otherwise the picture size decides: 640x480
        // gets 6, 1, 6 and 1280x720 gets 1, 1, 1. An unknown width of 0 falls into the last case.
        if (info.sps.vui_parameters_present_flag && vui.video_signal_type_present_flag &&
            vui.colour_description_present_flag) {
            // A negative code is replaced by 1 before the cast to uint16_t, which would turn -1
            // into 65535.
            primaries = vui.colour_primaries < 0 ? 1 : vui.colour_primaries;
            transfer = vui.transfer_characteristics < 0 ? 1 : vui.transfer_characteristics;
            matrix = vui.matrix_coefficients < 0 ? 1 : vui.matrix_coefficients;
        } else if (width > 0 && width <= 720 && height >= 1 && height <= 576) {
            primaries = 6;
            transfer = 1;
            matrix = 6;
        } else {
            primaries = 1;
            transfer = 1;
            matrix = 1;
        }
        CColrAtom colr(static_cast<uint16_t>(primaries), static_cast<uint16_t>(transfer),
                       static_cast<uint16_t>(matrix));
        entry.AddChild(&colr);
        stsd.AddChild(&entry);
        return;
    }
    const HEVCStreamInfo& info = d.fHEVCInfo;
    CHvc1Atom entry(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    CHvccAtom hvcc(info);
    entry.AddChild(&hvcc);
    entry.AddChild(&uuid);
    int x = 1;
    int y = 1;
    // A failed query may have changed one of the values, so both are set back to 1:1 and no 'pasp'
    // follows.
    if (info.GetSampleAspectRatio(x, y) != kHEVCSuccess) {
        x = 1;
        y = 1;
    }
    if (x != y) {
        CPaspAtom pasp(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        entry.AddChild(&pasp);
    }
    int primaries = 2;
    int transfer = 2;
    int matrix = 2;
    // Each code falls back to 2 on its own when its query fails or gives a negative value. Unlike
    // the H.264 branch, the picture size plays no part here.
    if (info.GetColorPrimaries(primaries) != kHEVCSuccess || primaries < 0) primaries = 2;
    if (info.GetTransferCharacteristics(transfer) != kHEVCSuccess || transfer < 0) transfer = 2;
    if (info.GetMatrixCoefficients(matrix) != kHEVCSuccess || matrix < 0) matrix = 2;
    CColrAtom colr(static_cast<uint16_t>(primaries), static_cast<uint16_t>(transfer), static_cast<uint16_t>(matrix));
    entry.AddChild(&colr);
    stsd.AddChild(&entry);
}

// Gives 0x0 when an HEVC resolution cannot be read, so callers never see half of a failed result.
void VideoPictureSize(const MP4TrackDescription& d, int32_t& width, int32_t& height) {
    width = 0;
    height = 0;
    if (d.IsH264()) {
        width = d.fH264Info.width;
        height = d.fH264Info.height;
    } else if (d.fHEVCInfo.GetResolution(width, height) != kHEVCSuccess) {
        width = 0;
        height = 0;
    }
}

}  // namespace

KTAVResult MP4Helper::BuildMoovAtom(CQtAtom& moov, const MP4TrackDescription& video, const MP4TrackDescription& audio,
                                    int64_t largestChunkOffset) {
    const bool hasVideo = video.IsValid();
    const bool hasAudio = audio.IsValid();
    if (!hasVideo && !hasAudio) {
        return KTAVResult(KTAVResult::ErrNotInitialized);
    }
    // The movie header takes its creation time, time scale and length from the video track when
    // there is one, otherwise from the audio track. The length is the presented one, in units of
    // the movie time scale: 10 s at a scale of 30000 gives 300000.
    const MP4TrackDescription& reference = hasVideo ? video : audio;
    // The last argument is the next free track ID. BuildTrakAtom always gives video 1 and audio 2,
    // so with audio it is 3 even when there is no video, and with video alone it is 2.
    CMvhdAtom mvhd(static_cast<uint32_t>(reference.fCreationTime), static_cast<uint32_t>(reference.fCreationTime),
                   reference.fMovieTimeScale, ToU32(reference.fMovieTimeScale * reference.PresentedDuration()),
                   hasAudio ? 3 : 2);
    moov.AddChild(&mvhd);
    if (hasVideo) {
        CQtAtom trak("trak");
        KTAVResult result = BuildTrakAtom(trak, video, hasAudio, largestChunkOffset);
        // By now the 'mvhd' is already in the tree. After an error the caller has to discard what
        // it passed in.
        if (!result.Succeeded()) {
            return result;
        }
        moov.AddChild(&trak);
    }
    if (hasAudio) {
        CQtAtom trak("trak");
        KTAVResult result = BuildTrakAtom(trak, audio, hasVideo, largestChunkOffset);
        if (!result.Succeeded()) {
            return result;
        }
        moov.AddChild(&trak);
    }
    CUdtaAtom udta;
    // The empty path means that no cover image is read. The reserve puts 1 MiB of 'free' at the
    // end of the 'meta', room for user data to grow later without changing the size of the 'moov'.
    KTAVResult result = BuildUdtaAtom(&udta, std::string(), 1048576);
    if (!result.Succeeded()) {
        return result;
    }
    // A 'moov' without its user data (or a 'trak' without its 'mdia') would
    // be answered as built: the allocation failure is reported instead.
    return moov.AddChild(&udta).Succeeded() ? KTAVResult(KTAVResult::Ok)
                                            : KTAVResult(KTAVResult::ErrInsufficientMemory);
}

KTAVResult MP4Helper::BuildTrakAtom(CQtAtom& trak, const MP4TrackDescription& d, bool otherTrackValid,
                                    int64_t largestChunkOffset) {
    if (!d.IsValid()) {
        return KTAVResult(KTAVResult::ErrNotInitialized);
    }
    // Three lengths are in use: the whole recording in movie units, which sizes the video tables,
    // the presented part in movie units for 'tkhd' and the edit list, and the whole recording in
    // seconds for the audio tables and the spare entries.
    const double D = static_cast<double>(d.fMovieTimeScale) * d.fDuration;
    const double presented = static_cast<double>(d.fMovieTimeScale) * d.PresentedDuration();
    const double S = d.fDuration;
    const uint32_t created = static_cast<uint32_t>(d.fCreationTime);
    // The IDs are fixed by kind, not by order; BuildMoovAtom derives the next free ID from this.
    const uint32_t trackId = d.fIsVideo ? 1 : 2;
    int32_t width = 0;
    int32_t height = 0;
    CStsdAtom stsd;
    int32_t sampleRate = 0;
    if (d.fIsVideo) {
        VideoPictureSize(d, width, height);
        CTkhdAtom tkhd(created, created, trackId, ToU32(presented), static_cast<double>(width),
                       static_cast<double>(height));
        trak.AddChild(&tkhd);
        AddVideoSampleEntry(stsd, d, width, height);
    } else {
        CTkhdAtom tkhd(created, created, trackId, ToU32(presented), 1.0);
        trak.AddChild(&tkhd);
        const uint8_t channels = AacChannelCountFromConfig(d.fAdtsHeader.fChannelConfiguration);
        sampleRate = AacSampleRateFromIndex(d.fAdtsHeader.fSamplingFrequencyIndex);
        CMp4aAtom mp4a(channels, static_cast<uint16_t>(channels * 8), static_cast<uint32_t>(sampleRate));
        CEsdsAtom esds(d.fAdtsHeader.fAudioObjectType, 320000, d.fAdtsHeader.fSamplingFrequencyIndex,
                       d.fAdtsHeader.fChannelConfiguration);
        mp4a.AddChild(&esds);
        stsd.AddChild(&mp4a);
    }

    // Room for the tables the recording will need: one entry per expected
    // sample, one more per minute and 120 spare.
    uint64_t expected = 0;
    if (d.fIsVideo) {
        // Assumes a movie time scale of 1000 times the frame rate: 60 s at 30000 give 1800000
        // units and so 1800 samples.
        expected = static_cast<uint32_t>(static_cast<int64_t>(D)) / 1000;
    } else if (sampleRate > 0) {
        // An AAC frame holds 1024 samples, so 60 s at 48000 Hz give 2812 frames after the fraction
        // is dropped.
        expected = static_cast<uint64_t>(static_cast<int64_t>(S / (1024.0 / sampleRate)));
    }
    // For the 60 s of video above this makes 1800 + 1 + 120 = 1921 entries.
    const uint64_t R = expected + static_cast<uint64_t>(static_cast<int64_t>(S / 60)) + 120;
    // Chunk offsets need 64 bits as soon as one exceeds 4294967295. A negative value also chooses
    // them, because the cast sets its high bits.
    const bool use64 = (static_cast<uint64_t>(largestChunkOffset) >> 32) != 0;
    // The rooms are 32-bit sizes: for a recording expected to run that long
    // they would wrap into rooms far too small for its tables.
    if (R * (use64 ? 8 : 12) > 0xFFFF0000ull) {
        return KTAVResult(KTAVResult::ErrInsufficientMemory, "tables for %.0f s do not fit a 'moov'", S);
    }
    CQtAtom stbl("stbl");
    stbl.AddChild(&stsd);
    CSttsAtom stts;
    // Each table is followed at once by a 'free' of its own. The order must stay so, because
    // GetAtomSizeWithFree counts only a 'free' directly behind the table, and without it a table
    // could not grow in place. This room does not scale with the length, since samples of equal
    // duration share one 'stts' entry.
    CFreeAtom sttsRoom(1024);
    stbl.AddChild(&stts);
    stbl.AddChild(&sttsRoom);
    if (d.fIsVideo) {
        CStssAtom stss;
        // Sync samples take 4 bytes each, and R entries cover even a recording where every picture
        // is a key picture. Audio gets no 'stss', matching ReadTablesFromStbl, which reads one
        // only for tracks of kind 1.
        CFreeAtom stssRoom(static_cast<uint32_t>(R * 4 + 1024));
        stbl.AddChild(&stss);
        stbl.AddChild(&stssRoom);
    }
    CStscAtom stsc;
    // An 'stsc' entry has three 32-bit fields, so 12 bytes. One entry per sample is the upper
    // limit, as a chunk holds at least one sample; for R = 1921 this makes 23052 bytes.
    CFreeAtom stscRoom(static_cast<uint32_t>(R * 12));
    stbl.AddChild(&stsc);
    stbl.AddChild(&stscRoom);
    CStszAtom stsz;
    CFreeAtom stszRoom(static_cast<uint32_t>(R * 4));
    stbl.AddChild(&stsz);
    stbl.AddChild(&stszRoom);
    CStcoAtom stco(use64);
    // Sized for one chunk per sample, with 8 bytes for each offset in a 'co64' and 4 in an 'stco'.
    CFreeAtom stcoRoom(static_cast<uint32_t>(R * (use64 ? 8 : 4)));
    stbl.AddChild(&stco);
    stbl.AddChild(&stcoRoom);

    CQtAtom dinf("dinf");
    CDrefAtom dref;
    CUrlAtom url;
    // From here the tree is put together from the inside out: each atom gets its children before
    // it is added to its parent.
    dref.AddChild(&url);
    dinf.AddChild(&dref);
    CQtAtom minf("minf");
    if (d.fIsVideo) {
        CVmhdAtom vmhd;
        CHdlrAtom dataHandler("dhlr", "url", "");
        minf.AddChild(&vmhd);
        minf.AddChild(&dataHandler);
    } else {
        CSmhdAtom smhd;
        minf.AddChild(&smhd);
    }
    minf.AddChild(&dinf);
    minf.AddChild(&stbl);

    CQtAtom mdia("mdia");
    // The media reaches at least to the end of what the edit presents.
    const double media = d.HasEdit() ? std::max(d.fDuration, d.fEditStart + d.fEditDuration) : d.fDuration;
    // The media length counts in the media time scale and covers the hidden head as well, unlike
    // the presented length in 'tkhd'. With a duration of 10 s and an edit that starts at 2 s and
    // lasts 9 s, it is 11 s.
    CMdhdAtom mdhd(created, created, d.fMediaTimeScale, ToU32(static_cast<double>(d.fMediaTimeScale) * media));
    CHdlrAtom mediaHandler("mhlr", d.fIsVideo ? "vide" : "soun", d.fIsVideo ? "VideoHandler" : "SoundHandler");
    mdia.AddChild(&mdhd);
    mdia.AddChild(&mediaHandler);
    mdia.AddChild(&minf);

    // The head before the presented start (decoded, not shown) behind an
    // edit list.
    CQtAtom edts("edts");
    // The edit's length is in movie units but its start is in media units. The start is rounded,
    // not cut: 0.0333333 s at a scale of 30000 is 999.999 and has to become 1000, or the edit
    // would begin one unit before the intended sample.
    CElstAtom elst(ToU32(presented),
                   static_cast<uint32_t>(std::llround(static_cast<double>(d.fMediaTimeScale) * d.fEditStart)));
    // The edit list is attached only when the description has an edit. At this point the 'trak'
    // holds just its 'tkhd', so the 'edts' lands right behind it, the same place InsertEditList
    // uses.
    if (d.HasEdit()) {
        edts.AddChild(&elst);
        trak.AddChild(&edts);
    }
    CLoadAtom load;
    trak.AddChild(&load);
    if (otherTrackValid) {
        CQtAtom tref("tref");
        CTrefAtom sync("sync");
        sync.AddTrackId(trackId);
        tref.AddChild(&sync);
        trak.AddChild(&tref);
    }
    // The 'mdia' goes in last, when its whole subtree with all tables is complete. This is by far
    // the largest addition to the 'trak', and its result decides whether the track counts as
    // built.
    if (!trak.AddChild(&mdia).Succeeded()) {
        return KTAVResult(KTAVResult::ErrInsufficientMemory);
    }
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4Helper::BuildUdtaAtom(CQtAtom* udta, const KTAVUTF8String& coverImagePath, uint32_t reserve) {
    // The tree node has to be a CUdtaAtom; a plain CQtAtom of any type is refused just like null.
    if (!udta || !dynamic_cast<CUdtaAtom*>(udta)) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    MP4UserData data;
    // This text is JSON and ends up in the 'VLMR' atom, separate from the item list that holds the
    // name, comment and description.
    data.fCustomText = "{ \"comment\": \"Created with " + GetCompanyName(true) + " " + GetApplicationName(false) +
                       "\"}";
    if (!coverImagePath.empty() && NoxFile_Exists(coverImagePath)) {
        // A cover image that cannot be read does not stop the build; the user data is then written
        // without it.
        if (!ReadCoverImage(data, coverImagePath).Succeeded()) {
            KTAVAssertionFailed();
        }
    }
    return BuildMetaAtom(*udta, data, reserve);
}

KTAVResult MP4Helper::BuildMetaAtom(CQtAtom& udta, const MP4UserData& userData, uint32_t reserve) {
    if (!udta.IsEmpty()) {
        KTAVAssertionFailed();
    }
    auto addText = [](CQtAtom& list, const char* type, const std::string& text) {
        // Every text item has the same form: an atom of the item's type around one 'data' atom
        // with the bytes. The length is passed along, so the text needs no terminating zero.
        CQtAtom item(CQtAtom::MakeType(type, false));
        CDataAtom value(1, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        item.AddChild(&value);
        list.AddChild(&item);
    };
    CQtAtom ilst("ilst");
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The date is in UTC, so it can differ from the local day around midnight. gmtime_r fills the
    // local struct, which keeps other threads' time calls from changing it.
    gmtime_r(&now, &utc);
    char day[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(day, sizeof(day), "%4d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    // Written without a condition, so the item list has at least this entry even for empty user
    // data.
    addText(ilst, "\xA9" "day", day);
    if (!userData.fNameText.empty()) addText(ilst, "\xA9" "nam", userData.fNameText);
    if (!userData.fSnmText.empty()) addText(ilst, "\xA9" "snm", userData.fSnmText);
    if (!userData.fCommentText.empty()) addText(ilst, "\xA9" "cmt", userData.fCommentText);
    if (!userData.fDescriptionText.empty()) addText(ilst, "desc", userData.fDescriptionText);
    // All three are tested because a type alone proves nothing: when the image file cannot be
    // opened, ReadCoverImage leaves the type set in a new record that has no data.
    if (userData.fCoverImageType != 0 && userData.fCoverImageData && userData.fCoverImageSize > 0) {
        CQtAtom covr("covr");
        // ReadCoverImage stores 1 for PNG and 2 for JPEG; in the file these become the data types
        // 14 and 13.
        CDataAtom value(userData.fCoverImageType == 2 ? 13 : 14, userData.fCoverImageData,
                        static_cast<size_t>(userData.fCoverImageSize));
        covr.AddChild(&value);
        ilst.AddChild(&covr);
    }
    if (!userData.fKeywords.empty()) {
        std::string joined;
        for (size_t i = 0; i < userData.fKeywords.size(); ++i) {
            // The separator goes before every keyword but the first, so "a", "b" and "c" become
            // "a;b;c".
            joined += (i ? ";" : "") + userData.fKeywords[i];
        }
        addText(ilst, "keyw", joined);
    }
    CQtAtom xtra("Xtra");
    CQtAtom vlmr("VLMR");
    // Unlike the other texts, this one is written even when empty, so the 'meta' has a 'VLMR' with
    // a 'data' atom in every case.
    CDataAtom custom(1, reinterpret_cast<const uint8_t*>(userData.fCustomText.data()), userData.fCustomText.size());
    vlmr.AddChild(&custom);
    CHdlrAtom hdlr("dhlr", "mdir", "");
    CMetaAtom meta;
    // The handler comes first because it tells readers how to understand the rest of the 'meta'.
    meta.AddChild(&hdlr);
    meta.AddChild(&ilst);
    meta.AddChild(&xtra);
    meta.AddChild(&vlmr);
    // The 'free' stays the last child, so that everything before it can grow into it. With a
    // reserve of 0 there is none.
    if (reserve > 0) {
        CFreeAtom room(reserve);
        meta.AddChild(&room);
    }
    udta.AddChild(&meta);
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4Helper::ReadCoverImage(MP4UserData& userData, const std::string& path) {
    // A missing file gives an Ok code and leaves the record as it was, so a caller that must have
    // an image has to look at the record too.
    if (!NoxFile_Exists(path)) {
        return KTAVResult(KTAVResult::OkFileNotFound);
    }
    // Lower case lets ".PNG" match as well. The extension alone decides the type; the bytes are
    // not looked at, and any other extension is refused before the record changes.
    std::string extension = KTAVStringToLower(NoxFile_GetExtension(path));
    int32_t type = 0;
    if (extension == ".png") {
        type = 1;
    } else if (extension == ".jpg" || extension == ".jpeg") {
        type = 2;
    } else {
        return KTAVResult(KTAVResult::ErrInvalidFormat);
    }
    userData.fCoverImageType = type;
    FILE* file = PlatformFOpen(path, "r");
    if (!file) {
        return KTAVResult(KTAVResult::ErrCouldNotOpenFile);
    }
    const int64_t size = PlatformFileSize(file);
    // An image past 2 GiB would wrap the 32-bit size of the record.
    if (size < 0 || size > INT32_MAX) {
        std::fclose(file);
        userData.fCoverImageType = 0;
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    // An empty file is read whole as well; a block of its own keeps "no data"
    // for a failed allocation.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : static_cast<size_t>(size)));
    if (!bytes) {
        std::fclose(file);
        userData.fCoverImageSize = static_cast<int32_t>(size);
        return KTAVResult(KTAVResult::OkNoDataChanged);
    }
    size_t read = std::fread(bytes, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    // A short read is an error as a whole: the new block is freed and the record shows no image
    // rather than a truncated one.
    if (read != static_cast<size_t>(size)) {
        std::free(bytes);
        userData.fCoverImageType = 0;
        userData.fCoverImageData = nullptr;
        userData.fCoverImageSize = 0;
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    // The old image goes only after the new one has been read completely. It is freed only when
    // the record owns it; a borrowed pointer is simply replaced and stays with its owner.
    if (userData.fOwnsCoverImage) {
        std::free(userData.fCoverImageData);
    }
    userData.fCoverImageData = bytes;
    userData.fCoverImageSize = static_cast<int32_t>(size);
    // The block came from malloc and now belongs to the record, which has to release it with free.
    userData.fOwnsCoverImage = true;
    return KTAVResult(KTAVResult::Ok);
}

}  // namespace KTAV_MP4
