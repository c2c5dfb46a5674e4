/*
 * Has the host setup accept one decoded picture, runs the filter over it once and adds up the
 * segment counts in its record. A setup error or picture without filtering slices returns before
 * anything is counted.
 */
#include "tests/support/decoderkernels/h264front/CH2PictureDeblocker.h"

#include "portable-core/decoderkernels/h264back/H2_DEBLOCK.h"

H2HostResult CH2PictureDeblocker::Filter(const CH2SingleDecoder::PictureJob& job)
{
    if (H2HostResult result = mSetup.Prepare(job.picture, job.view, job.mbaff, job.slices); !result.IsOk())
        return result;
    if (!mSetup.Filters())
        return {};
    H2BackPicture& picture = mSetup.Picture();
    if (mBeforeFilter)
        mBeforeFilter(picture);
    VU_H2Deblock_FilterPicture(&picture);
    ++mFiltered;
    // mFiltered is already raised here, so a picture with damaged margins counts as filtered but
    // adds no segments.
    if (mCheckMargins && !job.picture.MarginsIntact())
        return H2HostResult::Damaged("the deblocking filter wrote outside the picture");
    for (uint32_t count : picture.bsCounts)
        mSegments += count;
    return {};
}
