/*
 * Answers false even when an object is compared with itself.
 */
#include "engine/buffers/KTAVMediaFormat.h"

bool KTAVMediaFormat::IsEqual(const std::shared_ptr<KTAVMediaFormat>&) const
{
    return false;
}
