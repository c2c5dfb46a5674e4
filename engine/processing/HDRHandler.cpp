#include "engine/processing/HDRHandler.h"

#include "engine/units/KTAVSource.h"

HDRHandler::HDRHandler(int mode, const std::shared_ptr<KTAVSource>& source)
    : mMode(mode),
      mSource(source),
      mSourceName(source ? source->GetFriendlyName() : std::string())
{
}

HDRHandler::~HDRHandler() = default;

std::string HDRHandler::GetThreadName() const
{
    return "HDRHandler Detection Thread <" + mSourceName + ">";
}
