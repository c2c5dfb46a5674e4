#pragma once

#include <memory>

class HDRHandler;
class KTAVSource;

// How a source makes its HDR detection. HDRHandler lives above the units, in
// engine/processing, whose factory is installed at start-up
// (HDRHandlerFactory::Install); while none is installed a source runs
// without HDR detection.
class KTAVHDRHandlerFactoryInterface {
public:
    virtual ~KTAVHDRHandlerFactoryInterface() = default;

    // A new detection of the source in the mode; the source keeps the only
    // reference, so the handler ends when the source lets it go.
    virtual std::shared_ptr<HDRHandler> CreateHDRHandler(int mode,
                                                         const std::shared_ptr<KTAVSource>& source) const = 0;

    // The installed factory, null while there is none.
    static const KTAVHDRHandlerFactoryInterface* GetInstalled();
    // The factory must outlive every later call; null uninstalls.
    static void Install(const KTAVHDRHandlerFactoryInterface* factory);
};
