/*
 * Maps an algorithm number to a newly made scaler strategy and registers that mapping with the
 * strategy base class. Once Install() has run, the base holds a pointer to Create, so the buffer
 * layer can obtain these strategies without including their headers.
 */
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"

#include "engine/processing/KTAVVideoScalerStrategy_MainConcept.h"
#include "engine/processing/KTAVVideoScalerStrategy_MainConceptSRScaler.h"
#include "engine/processing/KTAVVideoScalerStrategy_Velmora.h"
#include "portable-core/base/KTAVAssertionFailed.h"

std::shared_ptr<KTAVVideoScalerStrategy> KTAVVideoScalerStrategyFactory::Create(int32_t algorithm)
{
    switch (algorithm) {
    case KTAVVideoScalerAlgorithmMainConcept:
        return std::make_shared<KTAVVideoScalerStrategy_MainConcept>();
    case KTAVVideoScalerAlgorithmMainConceptSRScaler:
        return std::make_shared<KTAVVideoScalerStrategy_MainConceptSRScaler>();
    case KTAVVideoScalerAlgorithmVelmora:
        return std::make_shared<KTAVVideoScalerStrategy_Velmora>();
    default:
        // An unknown number asserts and yields an empty pointer.
        KTAVAssertionFailed();
        return nullptr;
    }
}

void KTAVVideoScalerStrategyFactory::Install()
{
    KTAVVideoScalerStrategy::InstallFactory(&KTAVVideoScalerStrategyFactory::Create);
}
