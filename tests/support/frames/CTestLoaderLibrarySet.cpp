/*
 * Answers each load request for a concrete frame type with a new library object bound to that
 * type, and counts the load.
 */
#include "tests/support/frames/CTestLoaderLibrarySet.h"

#include <thread>

CTestFrameLibrary::CTestFrameLibrary(CAbstractFrameType type, const char* name)
    : CAbstractFrameLibrary(name, nullptr, false, nullptr), mType(type)
{
}

bool CTestFrameLibrary::SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    return type == mType && subtype != kFrameSubtypeAny;
}

CAbstractFrameLibraryPtr CTestLoaderLibrarySet::AttemptToLoadNewLibrary(const CAbstractFrameType& type,
                                                                        const CAbstractFrameSubtype&)
{
    if (type == kFrameTypeAny || type == kFrameTypeInvalid)
        return nullptr;
    std::this_thread::yield();
    // Counted after the refusal above, so asking for kFrameTypeAny or kFrameTypeInvalid leaves
    // mLoads unchanged.
    ++mLoads;
    return CAbstractFrameLibraryPtr(new CTestFrameLibrary(type));
}
