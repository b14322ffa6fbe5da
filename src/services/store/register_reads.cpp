// Reading accounts and registers in register order.

#include "services/store/local_db_service.h"
#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

constexpr const char* registerQuery =
    "SELECT * FROM transactions WHERE accountid = ? AND is_deleted = ? "
    "ORDER BY transaction_date, CASE WHEN amount > 0 THEN 0 ELSE 1 END, COALESCE(created_at, ''), "
    "id";

} // namespace

std::vector<SqlRow> LocalDbService::getAccounts() {
    SQLite::Statement query(database(),
                            "SELECT * FROM accounts WHERE is_deleted = ? ORDER BY name");
    query.bind(1, 0);
    return store::readAllRows(query);
}

std::vector<Account> LocalDbService::getLocalAccounts() {
    std::vector<Account> accounts;
    for (const auto& row : getAccounts()) {
        accounts.push_back(Account::fromJson(row));
    }
    return accounts;
}

std::vector<TransactionRow> LocalDbService::getTransactions(const std::string& accountId) {
    SQLite::Statement query(database(), registerQuery);
    store::bindAll(query, accountId, 0);
    return store::readAllRows(query);
}

std::vector<RegisterTransaction>
LocalDbService::getLocalTransactions(const std::string& accountId) {
    SQLite::Statement query(database(), registerQuery);
    store::bindAll(query, accountId, 0);
    return store::readRegisterTransactions(query);
}
