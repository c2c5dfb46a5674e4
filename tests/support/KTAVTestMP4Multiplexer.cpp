/*
 * Keeps the track-sync partners handed to it and a follower flag, both guarded by one mutex, so
 * that a test can set the flag and inspect the partners.
 */
#include "tests/support/KTAVTestMP4Multiplexer.h"

KTAVTestMP4Multiplexer::KTAVTestMP4Multiplexer(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVTestFilter("KTAVFilterMP4Multiplexer", descriptor.filterType, 2, 0, descriptor.blockingInput)
{
}

void KTAVTestMP4Multiplexer::AddTracksyncPartner(const std::shared_ptr<KTAVTracksyncInterface>& partner)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPartners.push_back(partner);
}

bool KTAVTestMP4Multiplexer::IsTracksyncFollower() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFollower;
}

void KTAVTestMP4Multiplexer::SetTracksyncFollower(bool follower)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFollower = follower;
}

std::vector<std::shared_ptr<KTAVTracksyncInterface>> KTAVTestMP4Multiplexer::GetPartners() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::shared_ptr<KTAVTracksyncInterface>> partners;
    for (const auto& partner : mPartners) {
        // An expired partner is skipped but its weak entry stays in mPartners. Partners added
        // twice are returned twice. The strong pointers keep the returned partners alive for the
        // caller after the mutex is released.
        if (auto locked = partner.lock())
            partners.push_back(locked);
    }
    return partners;
}
