/*
 * Keeps the logger given at construction and answers a null reference adapter unless a subclass
 * overrides it.
 */
#include "portable-core/frames/core/CAbstractSupportFactory.h"

CAbstractSupportFactory::CAbstractSupportFactory(const CRelayLoggerPtr& logger) : mLogger(logger) {}

CAbstractSupportFactory::~CAbstractSupportFactory() = default;

CCountedPtr<CAbstractAdapterID> CAbstractSupportFactory::GetReferenceAdapterID()
{
    return nullptr;
}
