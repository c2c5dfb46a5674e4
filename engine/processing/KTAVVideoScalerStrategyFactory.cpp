#include "engine/processing/KTAVVideoScalerStrategyFactory.h"

std::shared_ptr<KTAVVideoScalerStrategy> KTAVVideoScalerStrategyFactory::Create(int32_t)
{
    return nullptr;
}

void KTAVVideoScalerStrategyFactory::Install()
{
    KTAVVideoScalerStrategy::InstallFactory(&KTAVVideoScalerStrategyFactory::Create);
}
