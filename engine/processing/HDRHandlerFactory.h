#pragma once

#include "engine/units/KTAVHDRHandlerFactoryInterface.h"

// Makes the sources' HDR detection. Install puts the one factory in place
// for every source; the application (and a test that wants HDR detection)
// calls it once at start-up.
class HDRHandlerFactory final : public KTAVHDRHandlerFactoryInterface {
public:
    std::shared_ptr<HDRHandler> CreateHDRHandler(int mode, const std::shared_ptr<KTAVSource>& source) const override;

    static void Install();
};
