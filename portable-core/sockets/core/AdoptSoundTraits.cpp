#include "portable-core/sockets/core/AdoptSoundTraits.h"

void AdoptSoundTraits(CSoundTraits& socket, const CSoundTraits& other)
{
    if (socket.GetSampleType().GetID() != other.GetSampleType().GetID())
        socket.SetSampleType(other.GetSampleType());
    if (socket.GetChannelCount() != other.GetChannelCount())
        socket.SetChannelCount(other.GetChannelCount());
    if (socket.GetSampleRate() != other.GetSampleRate())
        socket.SetSampleRate(other.GetSampleRate());
}
