// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "uploading_device.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// Devices uploading at once, each on a thread of its own, while their users keep working: a few
// changes, an upload, and again, until each device has made its share and its queue is empty. An
// upload that is not confirmed is tried again a moment later, as the program's next sync run
// would. A device whose uploads keep failing gives up with a test failure.
class UploadLoad {
public:
    UploadLoad(std::vector<UploadingDevice>& devices, int changesEach);
    ~UploadLoad();
    UploadLoad(const UploadLoad&) = delete;
    UploadLoad& operator=(const UploadLoad&) = delete;

    // Each waits until the devices have seen so many uploads in all; false when they had all
    // finished first.
    bool waitForConfirmedUploads(int count) const;
    bool waitForFailedUploads(int count) const;
    int confirmedUploads() const { return confirmed; }
    int failedUploads() const { return failed; }
    int deviceCount() const { return static_cast<int>(threads.size()); }
    bool isRunning() const { return running > 0; }

    void finish();

private:
    void drive(UploadingDevice& device, int changesEach);
    bool waitFor(const std::function<bool()>& reached) const;

    std::atomic<int> confirmed{0};
    std::atomic<int> failed{0};
    std::atomic<int> running{0};
    std::vector<std::thread> threads;
};
