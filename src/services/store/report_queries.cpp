// The figures of the reports, added up by SQLite: a million rows become a few hundred sums
// without a row ever leaving the database.

#include "services/store/local_db_service.h"
#include "services/store/raw_statement.h"

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// The text of a step of the date: "YYYY-MM" is the first 7 characters, "YYYY" the first 4.
std::string stepLength(ReportGrain grain) {
    return grain == ReportGrain::month ? "7" : "4";
}

// The live rows the scope covers, outside its period. Rows of a deleted account stay live in
// its register but belong to no report of all accounts. The "+" keeps SQLite from seeking each
// account's rows through the register's index and fetching every row from the table: scanning
// a report index whole reads far fewer pages.
std::string scopeCondition(const ReportScope& scope, std::vector<SqlValue>& parameters) {
    if (scope.accountId) {
        parameters.emplace_back(*scope.accountId);
        return " WHERE t.accountid = ? AND t.is_deleted = 0";
    }
    return " WHERE t.is_deleted = 0 AND +t.accountid IN (SELECT id FROM accounts WHERE "
           "is_deleted = 0)";
}

std::string periodCondition(const ReportPeriod& period, std::vector<SqlValue>& parameters) {
    std::string condition;
    if (period.from) {
        condition += " AND t.transaction_date >= ?";
        parameters.emplace_back(*period.from);
    }
    if (period.to) {
        condition += " AND t.transaction_date <= ?";
        parameters.emplace_back(*period.to);
    }
    return condition;
}

// Over all accounts a transfer moves money from one own account to another: it is neither spent
// nor received, so both rows of a pair whose rows are both counted stay out. A transfer row
// whose partner is gone (or sits in a deleted account) did move money out of the accounts shown.
// The pairs are found through the transfer index alone ("+" keeps the report indexes out).
std::string transferCondition(const ReportScope& scope) {
    if (scope.accountId) {
        return {};
    }
    return " AND (t.transfer_group_id IS NULL OR t.transfer_group_id NOT IN (SELECT "
           "p.transfer_group_id FROM transactions p WHERE p.transfer_group_id > '' AND "
           "+p.is_deleted = 0 AND +p.accountid IN (SELECT id FROM accounts WHERE is_deleted = 0) "
           "GROUP BY p.transfer_group_id HAVING COUNT(*) > 1))";
}

} // namespace

BalanceChanges LocalDbService::getBalanceChanges(const ReportScope& scope) {
    // The rows are summed by day in the order the report index holds them, then the few
    // thousand days by step. Days before the period fall into the step named by the empty text,
    // which sorts first and is the opening balance. The balance is the sum of amounts, the same
    // running sum the register's balances hold; over all accounts the two rows of a transfer
    // cancel out.
    std::vector<SqlValue> parameters;
    std::string step = "substr(day, 1, " + stepLength(scope.grain) + ")";
    if (scope.period.from) {
        step = "CASE WHEN day < ? THEN '' ELSE " + step + " END";
        parameters.emplace_back(*scope.period.from);
    }
    std::string sql = "SELECT " + step +
                      " AS step, SUM(net) FROM (SELECT t.transaction_date AS day, SUM(t.amount) "
                      "AS net FROM transactions t" +
                      scopeCondition(scope, parameters);
    if (scope.period.to) {
        sql += " AND t.transaction_date <= ?";
        parameters.emplace_back(*scope.period.to);
    }
    sql += " GROUP BY t.transaction_date) GROUP BY step ORDER BY step";

    BalanceChanges result;
    store::RawStatement query(database(), sql, parameters);
    while (query.step()) {
        std::string period = query.text(0);
        const std::int64_t net = query.requiredInteger(1, "amount");
        if (period.empty() && scope.period.from) {
            result.opening = net;
        } else {
            result.changes.push_back({std::move(period), net});
        }
    }
    return result;
}

std::vector<CategoryPeriodTotal> LocalDbService::getCategoryTotals(const ReportScope& scope) {
    // By day and category first, in the report index's order, then by step.
    std::vector<SqlValue> parameters;
    std::string sql = "SELECT substr(day, 1, " + stepLength(scope.grain) +
                      ") AS step, category, SUM(spent), SUM(received) FROM (SELECT "
                      "t.transaction_date AS day, COALESCE(t.category, '') AS category, "
                      "SUM(CASE WHEN t.amount < 0 THEN -t.amount ELSE 0 END) AS spent, "
                      "SUM(CASE WHEN t.amount > 0 THEN t.amount ELSE 0 END) AS received FROM "
                      "transactions t";
    sql += scopeCondition(scope, parameters);
    sql += periodCondition(scope.period, parameters);
    sql += transferCondition(scope);
    sql += " GROUP BY t.transaction_date, t.category) GROUP BY step, category ORDER BY step, "
           "category";

    std::vector<CategoryPeriodTotal> totals;
    store::RawStatement query(database(), sql, parameters);
    while (query.step()) {
        totals.push_back({.period = query.text(0),
                          .category = query.text(1),
                          .spent = query.requiredInteger(2, "amount"),
                          .received = query.requiredInteger(3, "amount")});
    }
    return totals;
}

std::vector<PayeeTotal> LocalDbService::getPayeeTotals(const ReportScope& scope) {
    std::vector<SqlValue> parameters;
    std::string sql = "SELECT COALESCE(t.payee, ''), -SUM(t.amount), COUNT(*) FROM transactions t";
    sql += scopeCondition(scope, parameters);
    sql += periodCondition(scope.period, parameters);
    sql += transferCondition(scope);
    sql += " AND t.amount < 0 GROUP BY t.payee";

    std::vector<PayeeTotal> totals;
    store::RawStatement query(database(), sql, parameters);
    while (query.step()) {
        totals.push_back({.payee = query.text(0),
                          .spent = query.requiredInteger(1, "amount"),
                          .payments = query.requiredInteger(2, "count")});
    }
    return totals;
}
