// SPDX-License-Identifier: GPL-3.0-or-later

#include "server_fixture.h"

#include <atomic>
#include <set>
#include <thread>

// Devices commit batches while another device downloads over and over, each download asking
// from the server time of the one before. Every committed row must turn up in some download.
TEST_F(ServerTest, NoChangeIsSkippedByDownloadsDuringConcurrentWrites) {
    const auto owner = addOwner();
    const auto account = newId();
    createAccount(clientFor(owner), account, "Busy");
    constexpr int writers = 4;
    constexpr int batchesEach = 15;
    constexpr int rowsPerBatch = 5;

    // Writers lower this counter while the main thread reads it, so it has to be atomic.
    std::atomic<int> writersLeft = writers;
    // The outer vector has its full size before any thread starts, and each writer appends only to
    // its own element, so no lock is needed.
    std::vector<std::vector<std::string>> written(writers);
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // The index is captured by value because the loop goes on changing it; the references stay
        // valid since the threads are joined before the function ends.
        threads.emplace_back([&, w] {
            const auto client = clientFor(owner);
            for (int b = 0; b < batchesEach; ++b) {
                std::vector<nlohmann::json> operations;
                for (int r = 0; r < rowsPerBatch; ++r) {
                    const auto id = newId();
                    operations.push_back(
                        createOperation(b * rowsPerBatch + r, id, account, "2024-03-01", 100));
                    written[w].push_back(id);
                }
                const auto answer = client.post("/sync/transactions/batch", batchBody(operations));
                EXPECT_EQ(answer.status, 200) << answer.body;
            }
            --writersLeft;
        });
    }

    std::set<std::string> seen;
    std::optional<std::string> since;
    int downloads = 0;
    const auto reader = clientFor(owner);
    // One more download after the writers are done, from the last server time.
    for (bool last = false; !last;) {
        // The counter must be read before the download. Once it is zero, all batches have been
        // answered, so this last request can see them; read afterwards, it could miss rows
        // committed in between.
        last = writersLeft == 0;
        const auto answer = reader.download(since);
        for (const auto& record : answer["transactions"]) {
            // A set absorbs rows that turn up in more than one download.
            seen.insert(record["id"].get<std::string>());
        }
        since = answer["server_time"].get<std::string>();
        ++downloads;
    }
    for (auto& thread : threads) {
        // The lists of written ids may be read only after this, when no thread can still append to
        // them.
        thread.join();
    }
    std::size_t missing = 0;
    for (const auto& ids : written) {
        for (const auto& id : ids) {
            missing += seen.contains(id) ? 0 : 1;
        }
    }
    EXPECT_EQ(missing, 0u) << "after " << downloads << " downloads";
    EXPECT_GT(downloads, 2);

    const auto final = reader.download();
    // 4 writers with 15 batches of 5 rows make 300 rows of 100 cents, so the balance must be
    // 30000; an update lost between concurrent batches would leave it lower.
    EXPECT_EQ(recordWithId(final["accounts"], account).value()["current_balance"],
              writers * batchesEach * rowsPerBatch * 100);
}
