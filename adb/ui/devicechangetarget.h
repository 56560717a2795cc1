#pragma once

// What the device-change listener asks of whoever keeps the device list.
// Main thread only.
class IDeviceChangeTarget
{
public:
    virtual ~IDeviceChangeTarget() = default;
    // A device arrived: list again, with retries until one shows up.
    virtual void RefreshDetectDevice() = 0;
    // A device went away: one listing.
    virtual void RefreshDeviceOnce() = 0;
};
