#include "engine/recording/KTAVSourceFilePlayer.h"

std::vector<KTAVSourceDescriptor> KTAVSourceFilePlayer::GetAvailableSources()
{
    return {KTAVSourceDescriptor(12, 1, "File Player", "", "")};
}
