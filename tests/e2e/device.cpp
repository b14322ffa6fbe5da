// SPDX-License-Identifier: GPL-3.0-or-later

#include "device.h"

#include "rules/transaction_save.h"
#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"

#include <QUuid>

namespace {
// Drives the program's local store as one device would, so a test can make, change and read rows
// without a window. The store's configuration is shared by the whole process: methods after use()
// act on the root configured last, not on the object they are called on, so use() has to come
// first. New rows and transfers share one helper that makes the ids, builds the rows and hands
// them to RegisterChangeService, while an edit starts from the stored row. Reads go straight to
// LocalDbService.
std::string newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Searches the local accounts one by one and throws on an unknown id, so a wrong id in a test
// stops before a row is built.
Account accountWithId(const std::string& id) {
    for (const auto& account : LocalDbService::getLocalAccounts()) {
        if (account.id == id) {
            return account;
        }
    }
    throw std::runtime_error("No account " + id);
}

std::string saveNewRows(const std::string& accountId, const std::optional<std::string>& toAccount,
                        const std::string& date, std::int64_t amount, const std::string& payee) {
    // Only a transfer gets the second and third id; a plain row passes empty strings for them.
    const NewTransactionIds ids{newUuid(), toAccount ? newUuid() : "", toAccount ? newUuid() : ""};
    const TransactionFieldTexts fields{.date = date, .payee = payee};
    const auto rows = newTransactionRows(
        fields, date, amount, accountWithId(accountId),
        toAccount ? std::optional(accountWithId(*toAccount)) : std::nullopt, ids);
    RegisterChangeService::addTransaction(rows);
    return rows.row.id;
}
} // namespace

Device::Device(std::filesystem::path root)
    : root(std::move(root)) {}

void Device::use() const {
    // The previous device's database has to be closed before the paths change to this root.
    LocalDbService::closeDatabaseForTesting();
    LocalDbService::configure({
        .applicationSupportDirectory = root / "support",
        .legacyDatabasesDirectory = root / "legacy",
        .secretKeyDirectory = root / "config",
    });
}

void Device::pointAt(const std::string& serverBaseUrl) const {
    LocalDbService::setAppState("server_base_url", serverBaseUrl);
}

// Only writes local state and contacts no server, so wrong credentials go unnoticed here.
void Device::signIn(const std::string& ownerId, const std::string& password) const {
    LocalDbService::setAppState("account_owner_uuid", ownerId);
    LocalDbService::setAppState("user_password", password);
}

std::string Device::addAccount(const std::string& name) const {
    const std::string id = newUuid();
    LocalDbService::insertLocalAccount("checking", id, name);
    return id;
}

std::string Device::addRow(const std::string& accountId, const std::string& date,
                           std::int64_t amount, const std::string& payee) const {
    return saveNewRows(accountId, std::nullopt, date, amount, payee);
}

std::pair<std::string, std::string> Device::addTransfer(const std::string& fromAccountId,
                                                        const std::string& toAccountId,
                                                        const std::string& date,
                                                        std::int64_t amount) const {
    const std::string row = saveNewRows(fromAccountId, toAccountId, date, amount, "Transfer");
    // The helper returns only the first row's id, so the group id read back from that row serves
    // to find its partner. It is held as a SqlValue to compare directly with the register's
    // values.
    const SqlValue group = LocalDbService::getFullTransactionSyncPayload(row)
                               .value()["transfer_group_id"]
                               .get<std::string>();
    for (const auto& line : LocalDbService::getTransactions(toAccountId)) {
        if (line.at("transfer_group_id") == group) {
            return {row, std::get<std::string>(line.at("id"))};
        }
    }
    throw std::runtime_error("The transfer has no partner row");
}

void Device::editRow(const std::string& id, const std::string& payee, std::int64_t amount) const {
    edit(id, [&](TransactionEdit& row) {
        row.payee = payee;
        row.amount = amount;
    });
}

void Device::edit(const std::string& id,
                  const std::function<void(TransactionEdit&)>& change) const {
    // Throws std::bad_optional_access when this device does not have the row.
    const auto stored = row(id).value();
    // Maps a JSON null to an empty optional, because get<std::string>() throws on null.
    const auto text = [&](const char* key) {
        return stored[key].is_null() ? std::nullopt : std::optional(stored[key].get<std::string>());
    };
    TransactionEdit edited{.id = id,
                           .transactionDate = stored["transaction_date"],
                           .checknumber = text("checknumber"),
                           .payee = stored["payee"],
                           .amount = stored["amount"],
                           .category = text("category"),
                           .comment = text("comment"),
                           .clr = text("clr")};
    // Runs once every field holds its stored value, so what the callback leaves alone is saved
    // unchanged: setting only the amount to -2450 on a "Lunch" row still passes "Lunch" as payee.
    change(edited);
    RegisterChangeService::editTransaction(edited);
}

void Device::deleteRow(const std::string& id) const {
    RegisterChangeService::deleteTransaction(id);
}

void Device::setCleared(const std::string& id, bool cleared) const {
    RegisterChangeService::setTransactionCleared(id, cleared);
}

std::optional<nlohmann::ordered_json> Device::row(const std::string& id) const {
    return LocalDbService::getFullTransactionSyncPayload(id);
}

std::map<std::string, Device::Register> Device::registers() const {
    std::map<std::string, Register> all;
    for (const auto& account : LocalDbService::getLocalAccounts()) {
        // Creates the entry even for an account without rows. The key is the name, so account
        // names must differ within a device.
        Register& entry = all[account.name];
        entry.balance = account.currentBalance;
        for (const auto& line : LocalDbService::getLocalTransactions(account.id)) {
            entry.lines.push_back(
                {line.id, line.transactionDate, line.payee, line.amount, line.balance});
        }
    }
    return all;
}
