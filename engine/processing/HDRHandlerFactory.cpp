/*
 * Creates HDR handlers on request, each of which starts its detection thread in its constructor.
 */
#include "engine/processing/HDRHandlerFactory.h"

#include "engine/processing/HDRHandler.h"

std::shared_ptr<HDRHandler> HDRHandlerFactory::CreateHDRHandler(int mode,
                                                                const std::shared_ptr<KTAVSource>& source) const
{
    return std::make_shared<HDRHandler>(source, mode);
}

void HDRHandlerFactory::Install()
{
    // The interface receives the address, so the factory must outlive this call; a second call
    // passes the same object.
    static const HDRHandlerFactory sFactory;
    KTAVHDRHandlerFactoryInterface::Install(&sFactory);
}
