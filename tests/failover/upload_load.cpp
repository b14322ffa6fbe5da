// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload_load.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {
// An upload carries at most this many new changes, so a device with a share of 10 makes 4, 4 and 2
// while its uploads are confirmed.
constexpr int changesPerRun = 4;
// With the pause below, ten seconds in which nothing was confirmed: far longer than a failover.
constexpr int failuresBeforeGivingUp = 500;
constexpr auto pauseAfterFailure = std::chrono::milliseconds(20);
} // namespace

// The full device count is in `running` before the first thread starts, so a waiter never takes a
// load that is still starting for a finished one.
UploadLoad::UploadLoad(std::vector<UploadingDevice>& devices, int changesEach)
    : running(static_cast<int>(devices.size())) {
    // The threads hold references into the caller's vector, which must neither grow nor go away
    // before `finish` has joined them.
    for (auto& device : devices) {
        threads.emplace_back([this, &device, changesEach] { drive(device, changesEach); });
    }
}

UploadLoad::~UploadLoad() {
    finish();
}

void UploadLoad::finish() {
    // Joined threads stay in the vector but are no longer joinable, so the destructor can call
    // this again after an explicit call.
    for (auto& thread : threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void UploadLoad::drive(UploadingDevice& device, int changesEach) {
    int made = 0;
    int failuresInARow = 0;
    while (made < changesEach || device.hasQueuedChanges()) {
        for (int i = 0; i < changesPerRun && made < changesEach; ++i, ++made) {
            device.makeChange();
        }
        if (device.upload()) {
            ++confirmed;
            failuresInARow = 0;
            continue;
        }
        ++failed;
        if (++failuresInARow == failuresBeforeGivingUp) {
            ADD_FAILURE() << "A device gave up after " << failuresBeforeGivingUp
                          << " failed uploads in a row, the last: " << device.lastFailure();
            break;
        }
        std::this_thread::sleep_for(pauseAfterFailure);
    }
    // Giving up ends here too, so waiters are released either way.
    --running;
}

bool UploadLoad::waitForConfirmedUploads(int count) const {
    return waitFor([this, count] { return confirmed >= count; });
}

bool UploadLoad::waitForFailedUploads(int count) const {
    return waitFor([this, count] { return failed >= count; });
}

bool UploadLoad::waitFor(const std::function<bool()>& reached) const {
    while (!reached()) {
        if (running == 0) {
            // The last upload may have been counted between the check above and `running` reaching
            // 0, hence the second look.
            return reached();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
