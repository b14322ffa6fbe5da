// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of the reports, added up by SQLite: a million rows become a few hundred sums
// without a row ever leaving the database.
//
// The rows a report counts: one account's live rows; or over all accounts every live row except
// those of deleted accounts (they stay live in their registers) and, for spending, income and
// payees, both rows of a transfer between counted accounts, since moving money between one's own
// accounts is neither spending nor income. Checking that row by row costs more than the sums of
// a million rows themselves, so over all accounts the sums are made over every live row, and the
// sums of the few rows that do not count, found through their own indexes, are taken off again.
// Each sum carries its row count, or is of rows that each add more than zero, so a step, category
// or payee that only uncounted rows had drops out.

#include "services/store/local_db_service.h"
#include "services/store/raw_statement.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>

namespace {

// The step of the date held in `day` ("YYYY-MM-DD"): the day, the Monday on or before it, the
// first 7 or 4 characters. A date SQLite cannot read gives a week step of its own text, which
// the figures leave out as they do any step that is no date.
std::string stepOf(ReportGrain grain, const std::string& day) {
    switch (grain) {
    case ReportGrain::day:
        return day;
    case ReportGrain::week:
        return "COALESCE(date(" + day + ", '-6 days', 'weekday 1'), " + day + ")";
    case ReportGrain::month:
        return "substr(" + day + ", 1, 7)";
    case ReportGrain::year:
        break;
    }
    return "substr(" + day + ", 1, 4)";
}

// `column` is the date column as the condition names it: "+t.transaction_date" keeps SQLite from
// reading the rows through a date index.
std::string periodCondition(const ReportPeriod& period, const std::string& column,
                            std::vector<SqlValue>& parameters) {
    std::string condition;
    if (period.from) {
        condition += " AND " + column + " >= ?";
        parameters.emplace_back(*period.from);
    }
    if (period.to) {
        condition += " AND " + column + " <= ?";
        parameters.emplace_back(*period.to);
    }
    return condition;
}

// The rows of all accounts within the period that are not counted. The "+"s keep SQLite from
// reading them through a report index or by date (which would mean reading all of the period):
// it finds them through the register's index by account and through the transfer index by pair.
std::string uncountedRows(bool withTransfers, const ReportPeriod& period,
                          std::vector<SqlValue>& parameters) {
    const std::string deletedAccounts = "(SELECT id FROM accounts WHERE is_deleted <> 0)";
    std::string rows = " WHERE +t.is_deleted = 0 AND (t.accountid IN " + deletedAccounts;
    if (withTransfers) {
        rows += " OR t.transfer_group_id IN (SELECT p.transfer_group_id FROM transactions p WHERE "
                "p.transfer_group_id > '' AND +p.is_deleted = 0 AND +p.accountid NOT IN " +
                deletedAccounts + " GROUP BY p.transfer_group_id HAVING COUNT(*) > 1)";
    }
    return rows + ")" + periodCondition(period, "+t.transaction_date", parameters);
}

// One part of a report's sums: its select list with every sum negated or not (`sign` is "" or
// "-"), over `rows` (the FROM's WHERE clause).
using SumsPart = std::function<std::string(const std::string& sign, const std::string& rows)>;

// The sums over the counted rows of the scope within the period, as rows of the columns `part`
// selects.
std::string countedSums(const ReportScope& scope, const ReportPeriod& period, bool withTransfers,
                        const SumsPart& part, std::vector<SqlValue>& parameters) {
    if (scope.accountId) {
        // Through the register's index, which holds the account's rows together; the "+" keeps
        // SQLite from walking a report index's rows of every account instead.
        parameters.emplace_back(*scope.accountId);
        return part("", " WHERE t.accountid = ? AND +t.is_deleted = 0" +
                            periodCondition(period, "t.transaction_date", parameters));
    }
    const std::string everyRow = part(
        "", " WHERE t.is_deleted = 0" + periodCondition(period, "t.transaction_date", parameters));
    return everyRow + " UNION ALL " + part("-", uncountedRows(withTransfers, period, parameters));
}

} // namespace

BalanceChanges LocalDbService::getBalanceChanges(const ReportScope& scope) {
    // The rows are summed by day in the order the report index holds them, then the few
    // thousand days by step. Days before the period fall into the step named by the empty text,
    // which sorts first and is the opening balance. The balance is the sum of amounts, the same
    // running sum the register's balances hold; over all accounts the two rows of a transfer
    // cancel out by themselves.
    std::vector<SqlValue> parameters;
    std::string step = stepOf(scope.grain, "day");
    if (scope.period.from) {
        step = "CASE WHEN day < ? THEN '' ELSE " + step + " END";
        parameters.emplace_back(*scope.period.from);
    }
    const SumsPart byDay = [](const std::string& sign, const std::string& rows) {
        return "SELECT t.transaction_date AS day, " + sign + "SUM(t.amount) AS net, " + sign +
               "COUNT(*) AS counted FROM transactions t" + rows + " GROUP BY t.transaction_date";
    };
    const std::string sql =
        "SELECT " + step + " AS step, SUM(net) FROM (" +
        countedSums(scope, {std::nullopt, scope.period.to}, false, byDay, parameters) +
        ") GROUP BY step HAVING SUM(counted) > 0 ORDER BY step";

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

std::vector<CategoryPeriodTotal> LocalDbService::getCategoryTotals(const ReportScope& scope,
                                                                   CategoryFlow flow) {
    // By day and category first, in the report index's order, then by step. Only the rows of
    // the flow are grouped: the payments or the deposits, which is about half of the work of
    // grouping every row and splitting its amount by sign. Each of those rows adds more than
    // zero, so a sum of zero means that only rows that do not count had the category in that step.
    const bool spending = flow == CategoryFlow::spending;
    const std::string flowRows = spending ? " AND t.amount < 0" : " AND t.amount > 0";
    const std::string money = spending ? "-t.amount" : "t.amount";
    // One account's transfers without a category are named by the other account; over all
    // accounts the transfers between them are not counted, so the name is not read there and the
    // sums stay within the report index.
    const std::string transferName =
        scope.accountId ? "CASE WHEN COALESCE(t.category, '') = '' AND t.transfer_group_id > '' "
                          "THEN COALESCE(t.source_transfer_name, '') ELSE '' END"
                        : "''";
    std::vector<SqlValue> parameters;
    const SumsPart byDayAndCategory = [&](const std::string& sign, const std::string& rows) {
        return "SELECT t.transaction_date AS day, COALESCE(t.category, '') AS category, " +
               transferName + " AS transfer, " + sign + "SUM(" + money +
               ") AS money FROM transactions t" + rows + flowRows +
               " GROUP BY t.transaction_date, t.category, transfer";
    };
    const std::string sql = "SELECT " + stepOf(scope.grain, "day") +
                            " AS step, category, transfer, SUM(money) " + "FROM (" +
                            countedSums(scope, scope.period, true, byDayAndCategory, parameters) +
                            ") GROUP BY step, category, transfer HAVING SUM(money) > 0 ORDER BY "
                            "step, category, transfer";

    std::vector<CategoryPeriodTotal> totals;
    store::RawStatement query(database(), sql, parameters);
    while (query.step()) {
        const std::int64_t amount = query.requiredInteger(3, "amount");
        totals.push_back({.period = query.text(0),
                          .category = query.text(1),
                          .spent = spending ? amount : 0,
                          .received = spending ? 0 : amount,
                          .transferAccount = query.text(2)});
    }
    return totals;
}

std::vector<PayeeTotal> LocalDbService::getPayeeTotals(const ReportScope& scope) {
    // Over all dates the payee index hands the rows over by payee; within a period the "+" reads
    // them through the report index by date instead and sorts the period's rows, far fewer than
    // all of them.
    const bool wholeRegister = !scope.period.from && !scope.period.to;
    std::vector<SqlValue> parameters;
    const SumsPart byPayee = [wholeRegister](const std::string& sign, const std::string& rows) {
        return "SELECT t.payee AS payee, " + sign + "SUM(t.amount) AS net, " + sign +
               "COUNT(*) AS payments FROM transactions t" + rows + " AND t.amount < 0 GROUP BY " +
               (wholeRegister ? "t.payee" : "+t.payee");
    };
    const std::string sql = "SELECT COALESCE(payee, ''), -SUM(net), SUM(payments) FROM (" +
                            countedSums(scope, scope.period, true, byPayee, parameters) +
                            ") GROUP BY payee HAVING SUM(payments) > 0";

    std::vector<PayeeTotal> totals;
    store::RawStatement query(database(), sql, parameters);
    while (query.step()) {
        totals.push_back({.payee = query.text(0),
                          .spent = query.requiredInteger(1, "amount"),
                          .payments = query.requiredInteger(2, "count")});
    }
    return totals;
}

ReportPeriod LocalDbService::getRowDates(const std::optional<std::string>& accountId) {
    // Each end is the first row in date order, which the register's index (one account) or the
    // date index (all of them) hands over at once; MIN and MAX together would read every row.
    std::vector<SqlValue> parameters;
    std::string rows = " FROM transactions t WHERE t.is_deleted = 0";
    if (accountId) {
        rows += " AND t.accountid = ?";
        parameters.emplace_back(*accountId);
    } else {
        rows += " AND t.accountid NOT IN (SELECT id FROM accounts WHERE is_deleted <> 0)";
    }
    const auto end = [&](const char* order) -> std::optional<std::string> {
        store::RawStatement query(database(),
                                  "SELECT t.transaction_date" + rows +
                                      " ORDER BY t.transaction_date " + order + " LIMIT 1",
                                  parameters);
        return query.step() ? query.optionalText(0, "transaction_date") : std::nullopt;
    };
    return {end("ASC"), end("DESC")};
}
