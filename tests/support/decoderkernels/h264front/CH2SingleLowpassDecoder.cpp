/*
 * Hooks a deblocker into the single-pass decoder's picture callback, decodes the stream and takes
 * the frames over only on success.
 */
#include "tests/support/decoderkernels/h264front/CH2SingleLowpassDecoder.h"

#include "tests/support/decoderkernels/h264front/CH2PictureDeblocker.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"

bool CH2SingleLowpassDecoder::Decode(const CH2HostStream& stream, std::string& error)
{
    mFrames.clear();
    CH2PictureDeblocker deblocker;
    CH2SingleDecoder::Options options;
    options.byteShuffles = mOptions.byteShuffles;
    options.interpolation = H2InstallLowpassInterpolation;
    if (mOptions.deblock)
        options.picture = [&](const CH2SingleDecoder::PictureJob& job) { return deblocker.Filter(job); };
    // The callback holds the deblocker by reference, so the deblocker is declared first and
    // outlives the decoder.
    CH2SingleDecoder decoder(options);
    const bool ok = decoder.Decode(stream, error);
    // Also set after a failed decode, while mFrames then stays empty.
    mFiltered = deblocker.FilteredPictures();
    if (ok)
        mFrames = decoder.TakeFrames();
    return ok;
}
