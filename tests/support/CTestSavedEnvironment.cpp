/*
 * Reads the variables on construction and restores them on destruction, so the object has to be
 * made before the test changes any of them.
 */
#include "tests/support/CTestSavedEnvironment.h"

#include <cstdlib>

CTestSavedEnvironment::CTestSavedEnvironment(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const char* value = std::getenv(name);
        mSaved.push_back({name, value != nullptr, value ? value : ""});
    }
}

CTestSavedEnvironment::~CTestSavedEnvironment()
{
    for (const Saved& saved : mSaved)
        saved.set ? setenv(saved.name.c_str(), saved.value.c_str(), 1) : unsetenv(saved.name.c_str());
}
