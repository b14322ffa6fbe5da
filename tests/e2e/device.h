// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/transaction_edit.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One installation of the program: its own data folder with its own database. The store is one
// per process, so a test switches between devices with use(); each step then runs the program's
// own store operations in the order its windows run them.
class Device {
public:
    explicit Device(std::filesystem::path root);

    void use() const;
    void pointAt(const std::string& serverBaseUrl) const;
    void signIn(const std::string& ownerId, const std::string& password) const;

    std::string addAccount(const std::string& name) const;
    // A new row as the transaction dialog saves it: insert, recalculate, queue one "create".
    std::string addRow(const std::string& accountId, const std::string& date, std::int64_t amount,
                       const std::string& payee) const;
    // A transfer from one account to another; returns the ids of both rows.
    std::pair<std::string, std::string> addTransfer(const std::string& fromAccountId,
                                                    const std::string& toAccountId,
                                                    const std::string& date,
                                                    std::int64_t amount) const;
    // An edit of payee and amount as the dialog saves it: update, recalculate, queue an "update".
    void editRow(const std::string& id, const std::string& payee, std::int64_t amount) const;
    // Any edit the dialog saves: the stored row's values with `change` made to them.
    void edit(const std::string& id, const std::function<void(TransactionEdit&)>& change) const;
    void deleteRow(const std::string& id) const;
    void setCleared(const std::string& id, bool cleared) const;
    // The stored row with the keys of its sync payload; none when the device has no such row.
    std::optional<nlohmann::ordered_json> row(const std::string& id) const;

    struct Line {
        std::string id;
        std::string date;
        std::string payee;
        std::int64_t amount = 0;
        std::int64_t balance = 0;
        bool operator==(const Line&) const = default;
    };
    // Every live account by name, with its balance and register in register order.
    struct Register {
        std::int64_t balance = 0;
        std::vector<Line> lines;
        bool operator==(const Register&) const = default;
    };
    std::map<std::string, Register> registers() const;

private:
    std::filesystem::path root;
};
