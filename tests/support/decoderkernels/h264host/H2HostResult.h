#pragma once

#include <string>

// What the host makes of a parameter set, a slice header or a slice: usable,
// outside what the kernels decode (no kernel is called), or damaged.
enum class H2HostStatus { Ok, Unsupported, Damaged };

struct H2HostResult {
    H2HostStatus status = H2HostStatus::Ok;
    std::string reason;  // empty when Ok

    static H2HostResult Unsupported(std::string why) { return {H2HostStatus::Unsupported, std::move(why)}; }
    static H2HostResult Damaged(std::string why) { return {H2HostStatus::Damaged, std::move(why)}; }
    bool IsOk() const { return status == H2HostStatus::Ok; }
};
