#pragma once

#include <gtest/gtest.h>

#include <string>

// The name of a case that a fixture file's name parameterises, as gtest
// takes it: the file name with its dashes turned into underscores.
class CTestFixtureName {
public:
    std::string operator()(const testing::TestParamInfo<const char*>& info) const
    {
        std::string name = info.param;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    }
};
