#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// Keeps the values of some environment variables, set or not, and puts them
// back when the object goes, whatever the test did to them meanwhile.
class CTestSavedEnvironment {
public:
    explicit CTestSavedEnvironment(std::initializer_list<const char*> names);
    ~CTestSavedEnvironment();
    CTestSavedEnvironment(const CTestSavedEnvironment&) = delete;
    CTestSavedEnvironment& operator=(const CTestSavedEnvironment&) = delete;

private:
    struct Saved {
        std::string name;
        bool set;
        std::string value;
    };
    std::vector<Saved> mSaved;
};
