/*
 * Holds the timeshift's paths, times and state as one record that several threads may read and
 * write, and announces state changes to observers. Accessors copy values in or out under a single
 * mutex, so a returned path stays valid after a later change. Changes of the state also pass
 * through NotifyState, which runs once the mutex is free. The other fields change without a
 * notification, so their readers have to ask for them.
 */
#include "engine/manager/KTAVTimeshiftInformation.h"

#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"

KTAVTimeshiftInformation::KTAVTimeshiftInformation()
    : KTAVObject("KTAVTimeshiftInformation", KTAVTimeshiftInformation::GetPropertyList())
{
}

const KVCMap* KTAVTimeshiftInformation::GetPropertyList()
{
    static const KVCMap* map =
        KVCMapBuilder<KTAVTimeshiftInformation>(KTAVObject::GetPropertyList())
            .Int(kKTAVPropTimeShiftState, KVCPropertyAccessReadOnly, nullptr,
                 &KTAVTimeshiftInformation::GetTimeshiftState)
            .Observer(kKTAVPropCommonObserver)
            .Build();
    return map;
}

KTAVTimeshiftState KTAVTimeshiftInformation::GetTimeshiftState() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTimeshiftState;
}

void KTAVTimeshiftInformation::SetTimeshiftState(KTAVTimeshiftState state, bool silent)
{
    {
        // The inner block frees the mutex before NotifyState: std::mutex is not recursive, so an
        // observer that called GetTimeshiftState on this thread would otherwise lock it twice.
        std::lock_guard<std::mutex> lock(mMutex);
        mTimeshiftState = state;
    }
    if (!silent)
        NotifyState(state);
}

void KTAVTimeshiftInformation::Clear()
{
    {
        // One lock spans all six resets, so no accessor can run between them and find, say, an
        // empty path beside the old start time.
        std::lock_guard<std::mutex> lock(mMutex);
        mTimeshiftFilePath.clear();
        mBufferRecordingPath.clear();
        mStartTime = -1;
        mBufferPosition = -1;
        mTimeshiftedPart = 0;
        mTimeshiftState = 0;
    }
    // Observers are told 0 even when the state was 0 before; there is no silent form as in
    // SetTimeshiftState.
    NotifyState(0);
}

void KTAVTimeshiftInformation::NotifyState(KTAVTimeshiftState state)
{
    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, kKTAVPropTimeShiftState);
    pair.value.intValue = state;
    NotifyPropertyChanged(pair);
}

std::string KTAVTimeshiftInformation::GetTimeshiftFilePath() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTimeshiftFilePath;
}

void KTAVTimeshiftInformation::SetTimeshiftFilePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTimeshiftFilePath = path;
}

std::string KTAVTimeshiftInformation::GetBufferRecordingPath() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBufferRecordingPath;
}

void KTAVTimeshiftInformation::SetBufferRecordingPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBufferRecordingPath = path;
}

int64_t KTAVTimeshiftInformation::GetStartTime() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStartTime;
}

void KTAVTimeshiftInformation::SetStartTime(int64_t time)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStartTime = time;
}

int64_t KTAVTimeshiftInformation::GetBufferPosition() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBufferPosition;
}

void KTAVTimeshiftInformation::SetBufferPosition(int64_t position)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBufferPosition = position;
}

int64_t KTAVTimeshiftInformation::GetTimeshiftedPart() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTimeshiftedPart;
}

void KTAVTimeshiftInformation::SetTimeshiftedPart(int64_t part)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTimeshiftedPart = part;
}
