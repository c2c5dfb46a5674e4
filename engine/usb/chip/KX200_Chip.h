#pragma once

#include "engine/usb/chip/KX200_Impl.h"

#include <memory>

// The facade over one chip implementation, chosen from the USB identity:
// generation 4 for product 118 (whatever the vendor), generations 1-3 for
// every other product.
class KX200_Chip {
public:
    KX200_Chip() = default;
    explicit KX200_Chip(std::unique_ptr<KX200_Impl> impl);

    static std::unique_ptr<KX200_Chip> Create(std::shared_ptr<KX200_Transport> transport, uint16_t vendorID,
                                              uint16_t productID);

    // The implementation; the facade's operations are its own.
    KX200_Impl* operator->() const { return mImpl.get(); }
    KX200_Impl* GetImpl() const { return mImpl.get(); }

private:
    std::unique_ptr<KX200_Impl> mImpl;
};
