#pragma once

#include <cstdint>

// The firmware update's one way of telling the application what happens:
// a notification on the default centre, posted from the main queue, with no
// object and one user-info entry.
inline constexpr const char* kKX200FirmwareStatusNotification = "VLRSorrelFirmwareToolsStatusDidChangeNotification";
inline constexpr const char* kKX200FirmwareStatusKey = "statusValue";
inline constexpr const char* kKX200UpdatedFirmwareVersionKey = "updatedFirmwareVersion";

// Queues the post on the main queue and returns at once; the user info holds
// the value as an int32_t.
void KX200_PostFirmwareStatus(int32_t status);
// The same with the updated version (nothing posts it).
void KX200_PostUpdatedFirmwareVersion(int32_t version);
