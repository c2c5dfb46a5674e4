/*
 * Equality needs all five fields to match; rates compare exactly, so 59.94 differs from 59.9401.
 */
#include "engine/pipelines/KTAVSourceSignalInfo.h"

bool KTAVSourceSignalInfo::operator==(const KTAVSourceSignalInfo& other) const
{
    return mSourceID == other.mSourceID && mWidth == other.mWidth && mHeight == other.mHeight
           && mFrameRate == other.mFrameRate && mIsHDR == other.mIsHDR;
}
