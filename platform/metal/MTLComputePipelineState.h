#pragma once

#include <memory>
#include <string>

class MTLFunction;

// A compiled compute pipeline: the kernel function it runs.
class MTLComputePipelineState {
public:
    // Null with a message when the function is missing or not a kernel.
    static std::shared_ptr<MTLComputePipelineState> Make(const std::shared_ptr<MTLFunction>& function,
                                                         std::string* error);

    const std::shared_ptr<MTLFunction>& GetFunction() const { return mFunction; }

private:
    explicit MTLComputePipelineState(std::shared_ptr<MTLFunction> function) : mFunction(std::move(function)) {}

    std::shared_ptr<MTLFunction> mFunction;
};
