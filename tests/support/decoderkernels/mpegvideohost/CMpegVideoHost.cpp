/*
 * Plays the part of the decoder around the slice kernels: it walks a stream's units, keeps the
 * header state, and calls the kernel for each usable slice. A picture header only opens a picture;
 * frame, references and tables are set up by StartPicture at the first slice, when the extensions
 * have been read. FinishPicture records the report, and CompleteFrame joins fields, moves the
 * references on and puts frames into display order. Damage marks the picture and its frame, and
 * decoding goes on with the next unit.
 */
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include "tests/support/decoderkernels/mpegvideohost/CMpegHeaderParser.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegSliceCopy.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegStartCodeScanner.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegBlockLists.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegMacroblockModeTables.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoLookupTables.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxPitch = 16383;  // the P and B kernels hold twice a pitch in 16 bits

// Field 1 starts one line below field 0 in the interleaved frame.
const uint8_t* FieldLine(const CMpegFrameBuffer& frame, int parity, int plane)
{
    return frame.Plane(plane) + parity * frame.Pitch(plane);
}

}  // namespace

CMpegVideoHost::CMpegVideoHost(IMpegSliceKernel& kernel, MpegHostOptions options)
    : mKernel(kernel), mOptions(options)
{
}

CMpegVideoHost::~CMpegVideoHost() = default;

void CMpegVideoHost::Decode(std::span<const uint8_t> stream)
{
    const std::vector<MpegStreamUnit> units = CMpegStartCodeScanner::Units(stream);
    for (size_t i = 0; i < units.size(); ++i) {
        const MpegStreamUnit& u = units[i];
        const std::span<const uint8_t> unit = stream.subspan(u.offset, u.size);
        if (u.code >= kMpegSliceStartCodeFirst && u.code <= kMpegSliceStartCodeLast) {
            // A slice has to be followed by a start code. At the end of the stream, or when fewer
            // than four bytes are left, a sequence end code takes that place.
            std::array<uint8_t, 4> next = {0, 0, 1, kMpegSequenceEndCode};
            if (u.offset + u.size + 4 <= stream.size())
                std::memcpy(next.data(), stream.data() + u.offset + u.size, 4);
            OnSlice(unit, next);
            continue;
        }
        switch (u.code) {
        case kMpegSequenceHeaderCode:
            // The open picture must be closed first, since the new header overwrites the size and
            // matrices it still depends on.
            FinishPicture();
            OnSequenceHeader(unit);
            break;
        case kMpegExtensionStartCode:
            OnExtension(unit);
            break;
        case kMpegGroupStartCode: {
            FinishPicture();
            MpegGopHeader gop;
            // Temporal references restart with each group, so the display index needs a base. If
            // five frames were started before this header, temporal reference 2 becomes index 7.
            // The count is right only after FinishPicture, which may itself start a frame.
            if (CMpegHeaderParser::GopHeader(unit, gop, TraceOrNull()) == MpegHeaderStatus::Ok)
                mGopBase = mFramesStarted;
            mLastHeader = Level::Sequence;
            break;
        }
        case kMpegPictureStartCode:
            FinishPicture();
            OnPictureHeader(unit);
            break;
        case kMpegSequenceEndCode:
            FinishPicture();
            // Sends out a first field whose partner never came; Flush must follow, because this
            // step may leave the frame held.
            CompleteFrame();
            Flush();
            if (mOptions.keepTrace)
                mTrace.push_back({"sequence_end_code", kMpegSequenceEndCode});
            mLastHeader = Level::None;
            break;
        default:
            break;  // user data and codes of other layers carry nothing for the kernels
        }
    }
    // Covers streams without an end code. After one, these three calls find nothing open or held
    // and do nothing.
    FinishPicture();
    CompleteFrame();
    Flush();
}

void CMpegVideoHost::OnSequenceHeader(std::span<const uint8_t> unit)
{
    mHaveSequence = true;
    // A sequence counts as MPEG-1 in 4:2:0 until a sequence extension follows and says otherwise.
    mMpeg2 = false;
    mSequenceDamaged = CMpegHeaderParser::SequenceHeader(unit, mSequence, TraceOrNull()) != MpegHeaderStatus::Ok;
    const auto intra = mSequence.loadIntraQuantiserMatrix ? mSequence.intraQuantiserMatrix
                                                          : MpegVideoLookupTables::DefaultIntraMatrixZigzag();
    const auto nonIntra = mSequence.loadNonIntraQuantiserMatrix
                              ? mSequence.nonIntraQuantiserMatrix
                              : MpegVideoLookupTables::DefaultNonIntraMatrixZigzag();
    // Order of the four: intra luma, intra chroma, non-intra luma, non-intra chroma. Each sequence
    // header resets them all, dropping what earlier matrix extensions loaded.
    mMatrices[0] = mMatrices[1] = intra;
    mMatrices[2] = mMatrices[3] = nonIntra;
    mWidth = mSequence.horizontalSizeValue;
    mHeight = mSequence.verticalSizeValue;
    mChromaFormat = 1;
    mLastHeader = Level::Sequence;
}

void CMpegVideoHost::OnExtension(std::span<const uint8_t> unit)
{
    const int id = CMpegHeaderParser::ExtensionId(unit);
    // An extension is taken only at the level it belongs to. mLastHeader tells a sequence
    // extension after a sequence header from the same identifier after a picture header, where it
    // is ignored.
    if (mLastHeader == Level::Sequence && id == kMpegSequenceExtensionId) {
        mMpeg2 = true;
        if (CMpegHeaderParser::SequenceExtension(unit, mSequenceExtension, TraceOrNull()) != MpegHeaderStatus::Ok)
            mSequenceDamaged = true;
        // The extension holds the two bits above the header's twelve: 4 | (1 << 12) = 4100.
        mWidth = mSequence.horizontalSizeValue | (mSequenceExtension.horizontalSizeExtension << 12);
        mHeight = mSequence.verticalSizeValue | (mSequenceExtension.verticalSizeExtension << 12);
        mChromaFormat = mSequenceExtension.chromaFormat;
    } else if (mLastHeader == Level::Sequence && id == kMpegSequenceDisplayExtensionId) {
        if (CMpegHeaderParser::SequenceDisplayExtension(unit, TraceOrNull()) != MpegHeaderStatus::Ok)
            mSequenceDamaged = true;
    } else if (mLastHeader == Level::Picture && id == kMpegPictureCodingExtensionId) {
        mHaveCodingExtension = true;
        if (CMpegHeaderParser::PictureCodingExtension(unit, mCodingExtension, TraceOrNull()) != MpegHeaderStatus::Ok)
            mPictureDamaged = true;
    } else if (mLastHeader == Level::Picture && id == kMpegQuantMatrixExtensionId) {
        MpegQuantMatrixExtension q;
        if (CMpegHeaderParser::QuantMatrixExtension(unit, q, TraceOrNull()) != MpegHeaderStatus::Ok) {
            mPictureDamaged = true;
            // Leaves before any matrix is stored, so a damaged extension does not replace matrices
            // that later pictures go on using.
            return;
        }
        // A loaded luma matrix serves chroma too unless chroma has its own.
        if (q.loadIntraQuantiserMatrix)
            mMatrices[0] = mMatrices[1] = q.intraQuantiserMatrix;
        if (q.loadNonIntraQuantiserMatrix)
            mMatrices[2] = mMatrices[3] = q.nonIntraQuantiserMatrix;
        // The chroma matrices come after the luma ones, whose loading also writes the chroma
        // entries.
        if (q.loadChromaIntraQuantiserMatrix)
            mMatrices[1] = q.chromaIntraQuantiserMatrix;
        if (q.loadChromaNonIntraQuantiserMatrix)
            mMatrices[3] = q.chromaNonIntraQuantiserMatrix;
    }
    // Other extensions (display, copyright, scalability) change nothing the kernels read.
}

void CMpegVideoHost::OnPictureHeader(std::span<const uint8_t> unit)
{
    mPictureOpen = true;
    // Setting up the frame waits for the first slice, since the structure and f_codes arrive in an
    // extension after this header.
    mPictureStarted = false;
    mHaveCodingExtension = false;
    // Cleared so that a picture without its extension does not take over the previous picture's
    // values.
    mCodingExtension = MpegPictureCodingExtension();
    mPicture = MpegPictureHeader();
    mPictureDamaged = CMpegHeaderParser::PictureHeader(unit, mPicture, TraceOrNull()) != MpegHeaderStatus::Ok;
    mReport = MpegPictureReport();
    mReport.pictureCodingType = mPicture.pictureCodingType;
    mReport.temporalReference = mPicture.temporalReference;
    mLastHeader = Level::Picture;
}

// Relies on mMbWidth, so StartPicture works out the size in macroblocks before calling it.
MpegHeaderStatus CMpegVideoHost::CheckPicture() const
{
    if (!mHaveSequence || mSequenceDamaged || mPictureDamaged)
        return MpegHeaderStatus::Damaged;
    if (mMpeg2 && !mHaveCodingExtension)
        return MpegHeaderStatus::Damaged;
    // The pitches the frame buffers get must fit the kernels' 16-bit fields.
    if (CMpegFrameBuffer::LumaPitchFor(mMbWidth) > kMaxPitch)
        return MpegHeaderStatus::Damaged;
    const int type = mPicture.pictureCodingType;
    if (mMpeg2) {
        // MPEG-2 pictures send the MPEG-1 vector fields as 0 and 111; the used f_codes are 1-9.
        if ((type >= 2 && (mPicture.fullPelForwardVector || mPicture.forwardFCode != 7)) ||
            (type == 3 && (mPicture.fullPelBackwardVector || mPicture.backwardFCode != 7)))
            return MpegHeaderStatus::Damaged;
        const bool forwardUsed = type >= 2 || mCodingExtension.concealmentMotionVectors;
        for (int s = 0; s < 2; ++s)
            for (int t = 0; t < 2; ++t)
                if ((s == 0 ? forwardUsed : type == 3) && mCodingExtension.fCode[s][t] > 9)
                    return MpegHeaderStatus::Damaged;
        if (mChromaFormat < 1 || mChromaFormat > 3)
            return MpegHeaderStatus::Damaged;
    }
    return MpegHeaderStatus::Ok;
}

// Called for every slice and again by FinishPicture, but sets the picture up just once; later
// calls repeat the first answer from the report's status.
bool CMpegVideoHost::StartPicture()
{
    if (mPictureStarted)
        return mReport.status == MpegPictureStatus::Decoded;
    mPictureStarted = true;
    mMbWidth = (mWidth + 15) / 16;
    const bool interlacedRows = mMpeg2 && !mSequenceExtension.progressiveSequence;
    // An interlaced sequence needs whole macroblock rows in each field, so the height rounds up to
    // 32 lines. 720 lines give 46 rows here but 45 in a progressive sequence.
    mMbHeight = interlacedRows ? 2 * ((mHeight + 31) / 32) : (mHeight + 15) / 16;
    const int structure = mMpeg2 ? mCodingExtension.pictureStructure : 3;
    mReport.pictureStructure = structure;

    // A second field joins the frame of the first when its parity is the other one.
    const bool secondField = structure != 3 && mPendingFieldParity != 0 && mPendingFieldParity != structure &&
                             mCurrent.buffer != nullptr;
    mSecondField = secondField;
    if (!secondField) {
        CompleteFrame();
        const int shiftX = mChromaFormat == 3 ? 0 : 1, shiftY = mChromaFormat == 1 ? 1 : 0;
        // Without a usable size no buffer is made; the picture is then reported as damaged and
        // gives no output frame.
        const bool sized = mMbWidth > 0 && mMbHeight > 0 && CMpegFrameBuffer::LumaPitchFor(mMbWidth) <= kMaxPitch;
        mCurrent = Frame();
        if (sized)
            mCurrent.buffer = std::make_shared<CMpegFrameBuffer>(mMbWidth, mMbHeight, shiftX, shiftY);
        mCurrent.codingType = mPicture.pictureCodingType;
        mCurrent.displayIndex = mGopBase + mPicture.temporalReference;
        ++mFramesStarted;
        mPendingFieldParity = structure == 3 ? 0 : structure;
    } else {
        // The pair is full, so FinishPicture will complete the frame.
        mPendingFieldParity = 0;
    }
    mReport.displayIndex = mCurrent.displayIndex;

    // The frame was entered above before this check, so a damaged picture still takes its place in
    // the display count and, if it has a buffer, in the output.
    if (CheckPicture() != MpegHeaderStatus::Ok || mCurrent.buffer == nullptr) {
        mReport.status = MpegPictureStatus::Damaged;
        mCurrent.damaged = true;
        return false;
    }
    BuildSetup();
    if (mReport.status != MpegPictureStatus::Decoded) {
        mCurrent.damaged = true;
        return false;
    }
    return true;
}

// Fills a local setup and stores it at the end; the early returns leave mSetup as it was, and
// StartPicture then refuses the slices. The setup points into mModes, mBlockLists, mWeights and
// the frame buffers, so it holds good only until the next picture is set up or those buffers go.
void CMpegVideoHost::BuildSetup()
{
    namespace M = MpegMacroblockModeTables;
    MpegPictureSetup s;
    const MpegPictureCodingExtension& x = mCodingExtension;
    const int type = mPicture.pictureCodingType;
    s.mpeg1 = !mMpeg2;
    s.kind = type == 1 ? MpegSliceKernelKind::S : type == 2 ? MpegSliceKernelKind::A : MpegSliceKernelKind::B;
    s.pictureStructure = mMpeg2 ? x.pictureStructure : 3;
    s.chromaFormat = mChromaFormat;
    const CMpegFrameBuffer& frame = *mCurrent.buffer;
    for (int c = 0; c < 3; ++c)
        s.picturePlanes[c] = frame.Plane(c);
    s.lumaPitch = frame.Pitch(0);
    s.chromaPitch = frame.Pitch(1);
    s.mbWidth = mMbWidth;
    s.mbHeight = mMbHeight;
    // A field picture covers half the frame's macroblocks: 45 x 30 = 1350 for a frame, 675 for
    // each field.
    s.macroblockLimit = s.pictureStructure == 3 ? mMbWidth * mMbHeight : mMbWidth * mMbHeight / 2;

    // References: frame pictures read both fields of one frame; a P field reads the two most
    // recent reference fields, which for a second field are its own frame's first field and
    // the same-parity field of the previous reference frame.
    const CMpegFrameBuffer* newer = mReferences[1].buffer.get();
    const CMpegFrameBuffer* older = mReferences[0].buffer.get();
    auto point = [&](int direction, int field, const CMpegFrameBuffer& ref) {
        for (int c = 0; c < 3; ++c)
            s.referencePlanes[direction][field][c] = FieldLine(ref, field, c);
    };
    if (s.kind == MpegSliceKernelKind::A) {
        if (mSecondField) {
            const int own = s.pictureStructure == 2 ? 1 : 0;
            point(0, 1 - own, frame);
            point(0, own, newer ? *newer : frame);
        } else if (newer) {
            point(0, 0, *newer);
            point(0, 1, *newer);
        } else {
            mReport.status = MpegPictureStatus::MissingReference;
            return;
        }
    } else if (s.kind == MpegSliceKernelKind::B) {
        // B pictures need a frame on each side. Those that follow the first reference of a stream
        // have only one, and are reported rather than decoded.
        if (!newer || !older) {
            mReport.status = MpegPictureStatus::MissingReference;
            return;
        }
        for (int field = 0; field < 2; ++field) {
            point(0, field, *older);
            point(1, field, *newer);
        }
    }

    // The flag words.
    const int dcShift = 3 - (mMpeg2 ? x.intraDcPrecision : 0);
    int32_t flags = dcShift;
    if (mMpeg2) {
        flags |= (x.qScaleType ? kMpeg2FlagQScaleType : 0) | (x.alternateScan ? kMpeg2FlagAlternateScan : 0) |
                 (x.intraVlcFormat ? kMpeg2FlagIntraVlcFormat : 0) |
                 (x.concealmentMotionVectors ? kMpeg2FlagConcealmentVectors : 0) |
                 (x.topFieldFirst ? kMpeg2FlagTopFieldFirst : 0);
    }
    if (s.pictureStructure == 3)
        flags |= kMpeg2FlagFramePicture;
    if (mChromaFormat != 3)
        flags |= kMpeg2FlagChromaHalfWidth;
    if (mChromaFormat == 1)
        flags |= kMpeg2FlagChromaHalfHeight;
    flags |= (s.pictureStructure & 1 ? kMpeg2FlagStructureTop : 0) | (s.pictureStructure & 2 ? kMpeg2FlagStructureBottom : 0);
    s.pictureFlags = flags;
    // QV_MPEG1 shares bits 0-9; bit 11 marks a picture in the second line of each pair.
    s.qvMpeg1Flags = uint32_t(flags & 0x37F) | (s.pictureStructure == 2 ? kQvMpeg1FlagSecondFieldLines : 0);

    // r_size per component k = 4s + 2r + t.
    uint32_t rSize = 0;
    for (int k = 0; k < 8; ++k) {
        // The middle bit of k, the vector number, is not used: both vectors of a direction share
        // their r_size. MPEG-1 f_codes of 3 forward and 1 backward give 0x00002222.
        const int direction = k >> 2, component = k & 1;
        int fCode = mMpeg2 ? x.fCode[direction][component]
                           : (direction == 0 ? mPicture.forwardFCode : mPicture.backwardFCode);
        // Keeps fCode - 1 within 0 to 14, so it fits its nibble; a 0 would otherwise wrap around
        // and spill into the others.
        fCode = std::clamp(fCode, 1, 15);
        rSize |= uint32_t(fCode - 1) << (4 * k);
    }
    s.rSizeNibbles = rSize;
    if (!mMpeg2) {
        // Full-pel vectors: halve before and double after each component's update.
        s.vectorModeWord = (mPicture.fullPelForwardVector ? 0x22u : 0) | (mPicture.fullPelBackwardVector ? 0x220000u : 0);
    }

    // MPEG-1 has neither field prediction nor a DCT type, so it takes the tables for
    // frame_pred_frame_dct set.
    const MpegModeTableOptions modeOptions{MpegPictureCodingType(type), s.pictureStructure,
                                           mMpeg2 ? x.framePredFrameDct : true};
    // Both kernel families get their tables for every picture, so the host need not know which
    // kind it drives.
    mModes = M::Mpeg2Table(modeOptions);
    mQvModes = M::QvMpeg1Table(modeOptions);
    s.macroblockModes = mModes.data();
    s.qvMpeg1MacroblockModes = mQvModes.data();
    const MpegChromaFormat format = MpegChromaFormat(mChromaFormat);
    mBlockLists = MpegBlockLists::Mpeg2(format, s.pictureStructure).lists;
    mQvBlockLists = MpegBlockLists::QvMpeg1(format, s.pictureStructure).lists;
    for (int l = 0; l < 2; ++l) {
        s.blockLists[l] = mBlockLists[size_t(l)].data();
        s.qvMpeg1BlockLists[l] = mQvBlockLists[size_t(l)].data();
    }
    mWeights = MpegVideoLookupTables::WeightingMatrices(mMatrices[0], mMatrices[1], mMatrices[2], mMatrices[3],
                                                        mMpeg2 && x.alternateScan);
    s.weightingMatrices = mWeights.data();
    s.tables = &MpegDecodeTableSet::Get();
    mSetup = s;
}

void CMpegVideoHost::OnSlice(std::span<const uint8_t> unit, std::span<const uint8_t, 4> next)
{
    if (!mPictureOpen)
        return;  // a slice outside a picture has nothing to decode into
    if (!StartPicture()) {
        ++mReport.damagedSlices;
        return;
    }
    MpegSliceHeader header;
    const MpegHeaderStatus status = CMpegHeaderParser::SliceHeader(unit, mMpeg2, mHeight, header, TraceOrNull());
    // A field picture counts rows within its own field, so it has half as many. A slice below the
    // last row is dropped, as it would land outside the picture.
    const int rows = mSetup.pictureStructure == 3 ? mMbHeight : mMbHeight / 2;
    if (status != MpegHeaderStatus::Ok || header.sliceVerticalPosition > rows) {
        ++mReport.damagedSlices;
        return;
    }
    // The copy lives only until this function returns, so a kernel that wants the bytes later has
    // to copy them itself, as CMpegSliceCapture does.
    const CMpegSliceCopy copy(unit, next);
    MpegSliceCall call;
    call.data = copy.Data();
    call.bitOffset = header.macroblockBitOffset;
    call.sliceVerticalPosition = header.sliceVerticalPosition;
    // MPEG-1 has just the linear scale, hence the test on mMpeg2.
    call.quantiserScale = MpegVideoStandardTables::QuantiserScale(mMpeg2 && mCodingExtension.qScaleType,
                                                                  header.quantiserScaleCode);
    ++mReport.slices;
    // Results go in step with mReport.slices; slices counted as damaged add no entry.
    mReport.results.push_back(mKernel.DecodeSlice(mSetup, call));
}

void CMpegVideoHost::FinishPicture()
{
    if (!mPictureOpen)
        return;
    StartPicture();  // a picture without slices still takes its place
    mPictureOpen = false;
    if (mReport.status != MpegPictureStatus::Decoded)
        mCurrent.damaged = true;
    mPictures.push_back(mReport);
    // A nonzero parity means a first field is waiting, and its frame stays open for the next
    // picture.
    if (mPendingFieldParity == 0)
        CompleteFrame();
}

// Turns coding order into display order by holding back one reference frame. For I0 P2 B1 P4 B3,
// P2 releases I0, B1 goes straight out, P4 releases P2, B3 goes out, and the final Flush releases
// P4.
void CMpegVideoHost::CompleteFrame()
{
    if (!mCurrent.buffer)
        return;
    Frame done = mCurrent;
    mCurrent = Frame();
    mPendingFieldParity = 0;
    // B frames are never references, so they go out without touching the held frame or
    // mReferences.
    if (done.codingType == 3) {
        mFrames.push_back(Capture(done));
        return;
    }
    // A reference frame: the one held before it comes out, this one waits for the B frames
    // that precede it in display order. Its samples are taken now, before an open-loop
    // reference replaces them.
    if (mHaveHeld)
        mFrames.push_back(std::move(mHeld));
    mHeld = Capture(done);
    mHaveHeld = true;
    // Replaces the decoded samples with given ones, so an error in this frame does not spread to
    // the pictures predicted from it. This comes after both fields are done: a second field still
    // predicts from the first one as decoded.
    if (mOptions.openLoopReferences) {
        for (const MpegDecodedFrame& ref : *mOptions.openLoopReferences) {
            if (ref.displayIndex != done.displayIndex)
                continue;
            CMpegFrameBuffer& buffer = *done.buffer;
            for (int c = 0; c < 3; ++c) {
                const int w = c == 0 ? ref.width : ref.chromaWidth, h = c == 0 ? ref.height : ref.chromaHeight;
                // Copies only the area both pictures have. The given planes are packed, a row
                // being w bytes, while the buffer's rows are a pitch apart.
                for (int y = 0; y < std::min(h, buffer.Lines(c)); ++y)
                    std::memcpy(buffer.Plane(c) + size_t(y) * size_t(buffer.Pitch(c)),
                                ref.planes[c].data() + size_t(y) * size_t(w), size_t(std::min(w, buffer.Width(c))));
            }
            break;
        }
    }
    // The oldest reference drops out. Frame shares its buffer, so the samples replaced above are
    // what later pictures read.
    mReferences[0] = mReferences[1];
    mReferences[1] = done;
}

MpegDecodedFrame CMpegVideoHost::Capture(const Frame& frame) const
{
    MpegDecodedFrame out;
    const CMpegFrameBuffer& buffer = *frame.buffer;
    // Crops the padding to whole macroblocks away, and never reads beyond the buffer if the
    // stream's size is larger.
    out.width = std::min(mWidth, buffer.Width(0));
    out.height = std::min(mHeight, buffer.Lines(0));
    // Chroma rounds up: 35 luma samples at half width give (35 + 1) >> 1 = 18.
    out.chromaWidth = (out.width + (1 << buffer.ChromaShiftX()) - 1) >> buffer.ChromaShiftX();
    out.chromaHeight = (out.height + (1 << buffer.ChromaShiftY()) - 1) >> buffer.ChromaShiftY();
    out.pictureCodingType = frame.codingType;
    out.displayIndex = frame.displayIndex;
    out.damaged = frame.damaged;
    for (int c = 0; c < 3; ++c) {
        const int w = c == 0 ? out.width : out.chromaWidth, h = c == 0 ? out.height : out.chromaHeight;
        out.planes[c].resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(out.planes[c].data() + size_t(y) * size_t(w),
                        buffer.Plane(c) + size_t(y) * size_t(buffer.Pitch(c)), size_t(w));
    }
    return out;
}

void CMpegVideoHost::Flush()
{
    if (mHaveHeld)
        mFrames.push_back(std::move(mHeld));
    // Clearing the flag makes a second call harmless, and the moved-from frame is put back to a
    // known empty state.
    mHaveHeld = false;
    mHeld = MpegDecodedFrame();
}
