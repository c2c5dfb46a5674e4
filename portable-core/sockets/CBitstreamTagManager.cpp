#include "portable-core/sockets/CBitstreamTagManager.h"

CBitstreamTagManager::CBitstreamTagManager(const CCountedObjectPtr& reference) : mReference(reference) {}

CBitstreamTagManager::~CBitstreamTagManager() = default;

bool CBitstreamTagManager::IsSynthesisedFinal(const CCountedPtr<CBitstreamTag>& /*tag*/)
{
    return false;
}

void CBitstreamTagManager::NotifyTag(const CCountedPtr<CBitstreamTag>& /*tag*/) {}
