#pragma once

// The basic names of the object runtime: objects by shared pointer, selectors
// by name, and a method's implementation as a callable that takes the
// receiver (null for a class method) and the arguments.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSObject;

using id = std::shared_ptr<NSObject>;
using SEL = std::string;
using IMP = std::function<void(NSObject* self, const std::vector<id>& arguments)>;
