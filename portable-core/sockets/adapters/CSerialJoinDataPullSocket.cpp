/*
 * Joins the inputs by giving each entry a running start and, on a read, walking from the entry
 * that holds the position to the ones after it. InsertInput and RemoveInputAt lay the entries out
 * again. A socket swapped through the reference from Input leaves starts, lengths and total as
 * they were until UpdateLayout is called.
 */
#include "portable-core/sockets/adapters/CSerialJoinDataPullSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

CSerialJoinDataPullSocket::CSerialJoinDataPullSocket(const CDataTraits& traits)
{
    static_cast<CDataTraits&>(*this) = traits;
    mEntries.reserve(32);
}

CSerialJoinDataPullSocket::~CSerialJoinDataPullSocket()
{
    while (!mEntries.empty())
        mEntries.pop_back();
}

void CSerialJoinDataPullSocket::UpdateLayout()
{
    // Inputs of 100, 0 and 50 frames get the starts 0, 100 and 100 and a total of 150. The empty
    // one spans no position, so FindInput passes over it.
    Int64 sum = 0;
    for (InputEntry& entry : mEntries) {
        const Int64 count = entry.mSocket ? entry.mSocket->GetFrameCount() : kSequential;
        if (count < 0)
            NoxThrowIfFailed(kSocketParameterError);
        entry.mStart = sum;
        entry.mLength = count;
        sum += count;
    }
    mTotalFrames = sum;
}

int CSerialJoinDataPullSocket::GetInputCount() const
{
    return static_cast<int>(mEntries.size());
}

CCountedPtr<CDataPullSocket>& CSerialJoinDataPullSocket::Input(int index)
{
    if (index < 0 || index >= GetInputCount()) {
        // The returned reference is writable, so a socket stored through it earlier is dropped
        // before it is handed out again.
        mNullInput.reset();
        return mNullInput;
    }
    return mEntries[static_cast<size_t>(index)].mSocket;
}

void CSerialJoinDataPullSocket::InsertInput(const CCountedPtr<CDataPullSocket>& input, int index)
{
    if (!input || !IsCompatible(*input))
        NoxThrowIfFailed(kSocketParameterError);
    if (mEntries.size() == mEntries.capacity())
        mEntries.reserve(mEntries.capacity() * 2);
    InputEntry entry;
    entry.mSocket = input;
    if (index < 0 || index > GetInputCount())
        mEntries.push_back(std::move(entry));
    else
        mEntries.insert(mEntries.begin() + index, std::move(entry));
    UpdateLayout();
}

void CSerialJoinDataPullSocket::RemoveInputAt(int index)
{
    if (index < 0 || index >= GetInputCount())
        return;
    mEntries.erase(mEntries.begin() + index);
    UpdateLayout();
}

int CSerialJoinDataPullSocket::FindInput(const Int64& position) const
{
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].mStart <= position && position < mEntries[i].mStart + mEntries[i].mLength)
            return static_cast<int>(i);
    return -1;
}

Int64 CSerialJoinDataPullSocket::DoRead(const CSocketReadRequest& request)
{
    // A sequential read goes on from mPosition; an explicit position moves mPosition too, so the
    // next sequential read follows it.
    const Int64 p0 = request.mPosition == kSequential ? mPosition : request.mPosition;
    mPosition = p0;
    int i = FindInput(p0);
    // A position outside every input, as at the end of the join, gives 0 frames and no error.
    if (i < 0) {
        request.SetResult(0, 0, false);
        request.mTransferred = 0;
        return request.Finish();
    }
    const Int64 end = p0 + std::max<Int64>(request.mRequested, 0);
    while (mPosition < end && i < GetInputCount()) {
        const InputEntry& entry = mEntries[static_cast<size_t>(i)];
        const Int64 relative = mPosition - entry.mStart;
        // With inputs of 100 and 50 frames, a read of 30 at 90 takes 10 frames at relative 90,
        // then 20 at relative 0 of the second input, written 10 frames into the buffer.
        const Int64 n = std::min(entry.mLength - relative, end - mPosition);
        CSidebandList entries;
        CSocketReadRequest part(request, relative, &entries, n, AdvanceFrames(request.mBuffer, mPosition - p0));
        const Int64 got = std::clamp<Int64>(entry.mSocket->Read(part), 0, n);
        entries.Rescale(entry.mStart, 1.0);
        request.mSidebandList->AppendAll(entries);
        mPosition += got;
        Int64 none = 0;
        if (request.MergeResultFrom(part, none, false) != 0)
            break;
        ++i;
    }
    request.SetResult(0, mPosition - p0, false);
    request.mTransferred = mPosition - p0;
    return request.Finish();
}

Int64 CSerialJoinDataPullSocket::DoGetFrameCount() const
{
    return mTotalFrames;
}
