// Result codes of the unit transfers; the numbers match what the unit's callers compare against.
#pragma once
#include <cstdint>

using IOReturn = int32_t;

constexpr IOReturn kIOReturnSuccess = 0;
constexpr IOReturn kIOReturnError = static_cast<IOReturn>(0xE00002BC);
constexpr IOReturn kIOReturnTimeout = static_cast<IOReturn>(0xE00002D6);
constexpr IOReturn kIOReturnBusy = static_cast<IOReturn>(0xE0008014);   // FireWire "pending/busy" answer
constexpr IOReturn kIOReturnDeviceRemoved = static_cast<IOReturn>(0xE0000050);
constexpr IOReturn kIOReturnBusGeneration = static_cast<IOReturn>(0xE0000351);
// The user may not open the unit's device (no access rights to it).
constexpr IOReturn kIOReturnNotPermitted = static_cast<IOReturn>(0xE00002E2);
