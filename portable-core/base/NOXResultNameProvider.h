#pragma once

#include <cstdint>

// A source of names for the result codes of a range of facilities. Providers
// are static objects; each one links itself into the process-wide list when
// it is constructed.
class NOXResultNameProvider {
public:
    // A negative first facility becomes 0; a negative end becomes 8192 when
    // the first was negative too, else covers the first facility alone.
    NOXResultNameProvider(int32_t firstFacility, int32_t endFacility);
    virtual ~NOXResultNameProvider();

    NOXResultNameProvider(const NOXResultNameProvider&) = delete;
    NOXResultNameProvider& operator=(const NOXResultNameProvider&) = delete;

    // The name of the code, or null when this provider does not know it.
    virtual const char* GetResultName(int32_t code) = 0;

    bool CoversFacility(int32_t facility) const { return mFirstFacility <= facility && facility < mEndFacility; }
    NOXResultNameProvider* Next() const { return mNext; }
    int32_t FirstFacility() const { return mFirstFacility; }
    int32_t EndFacility() const { return mEndFacility; }

    // Newest provider of the process-wide list, or null.
    static NOXResultNameProvider* Head();

private:
    NOXResultNameProvider* mNext = nullptr;
    int32_t mFirstFacility;
    int32_t mEndFacility;
};
