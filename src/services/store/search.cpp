// Searching registers with a TransactionSearchCriteria, and the typing suggestions of the
// transaction dialog.
//
// The search statement is put together from the fixed pieces below only; everything the user
// typed travels as a bound parameter.

#include "services/store/local_db_service.h"
#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::string_view fullSelectList = "t.*, COALESCE(a.name, '') AS account_name";
constexpr std::string_view narrowSelectList =
    "t.transaction_date, t.checknumber, t.payee, t.category, t.comment, t.amount, "
    "COALESCE(a.name, '') AS account_name";
constexpr std::string_view fromAndWhere =
    " FROM transactions t LEFT JOIN accounts a ON a.id = t.accountid WHERE ";
constexpr std::string_view registerOrder =
    " ORDER BY t.transaction_date, CASE WHEN t.amount > 0 THEN 0 ELSE 1 END, t.created_at, t.id";

struct ContainsFilter {
    std::string TransactionSearchCriteria::*text;
    std::string_view condition;
};

constexpr std::array<ContainsFilter, 5> containsFilters = {{
    {&TransactionSearchCriteria::payeeText, "LOWER(COALESCE(t.payee, '')) LIKE ?"},
    {&TransactionSearchCriteria::categoryText, "LOWER(COALESCE(t.category, '')) LIKE ?"},
    {&TransactionSearchCriteria::commentText, "LOWER(COALESCE(t.comment, '')) LIKE ?"},
    {&TransactionSearchCriteria::checkNumberText, "LOWER(COALESCE(t.checknumber, '')) LIKE ?"},
    {&TransactionSearchCriteria::transferText,
     "LOWER(COALESCE(t.source_transfer_name, '')) LIKE ?"},
}};

struct BoundFilter {
    std::optional<std::int64_t> TransactionSearchCriteria::*bound;
    std::string_view condition;
};

constexpr std::array<BoundFilter, 4> amountFilters = {{
    {&TransactionSearchCriteria::minPaymentCents, "t.amount < 0 AND ABS(t.amount) >= ?"},
    {&TransactionSearchCriteria::maxPaymentCents, "t.amount < 0 AND ABS(t.amount) <= ?"},
    {&TransactionSearchCriteria::minDepositCents, "t.amount > 0 AND t.amount >= ?"},
    {&TransactionSearchCriteria::maxDepositCents, "t.amount > 0 AND t.amount <= ?"},
}};

// SQLite's LOWER folds ASCII letters only, so the typed text is folded the same way.
std::string asciiLowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

class SearchStatementBuilder {
public:
    void add(std::string_view condition) { conditions.push_back(condition); }
    void add(std::string_view condition, SqlValue parameter) {
        conditions.push_back(condition);
        parameters.push_back(std::move(parameter));
    }
    // The user's % and _ keep their LIKE meaning.
    void addContainsFilter(std::string_view condition, const std::string& value) {
        if (auto text = trimmed(value); !text.empty()) {
            std::string pattern = asciiLowerCase(std::move(text));
            pattern.insert(pattern.begin(), '%');
            pattern.push_back('%');
            add(condition, std::move(pattern));
        }
    }

    SQLite::Statement prepare(SQLite::Database& db, std::string_view selectList) const {
        std::string sql = "SELECT ";
        sql += selectList;
        sql += fromAndWhere;
        for (std::size_t index = 0; index < conditions.size(); ++index) {
            sql += index == 0 ? "" : " AND ";
            sql += conditions[index];
        }
        sql += registerOrder;
        SQLite::Statement statement(db, sql);
        for (std::size_t index = 0; index < parameters.size(); ++index) {
            store::bindValue(statement, static_cast<int>(index) + 1, parameters[index]);
        }
        return statement;
    }

private:
    std::vector<std::string_view> conditions;
    std::vector<SqlValue> parameters;
};

SQLite::Statement prepareSearch(const TransactionSearchCriteria& criteria,
                                const std::optional<std::string>& accountId) {
    SearchStatementBuilder builder;
    builder.add("t.is_deleted = 0");
    if (accountId) {
        builder.add("t.accountid = ?", *accountId);
    }
    for (const auto& filter : containsFilters) {
        builder.addContainsFilter(filter.condition, criteria.*filter.text);
    }
    if (criteria.dateFrom) {
        builder.add("t.transaction_date >= ?", *criteria.dateFrom);
    }
    if (criteria.dateTo) {
        builder.add("t.transaction_date <= ?", *criteria.dateTo);
    }
    for (const auto& filter : amountFilters) {
        if (const auto& bound = criteria.*filter.bound) {
            builder.add(filter.condition, *bound);
        }
    }
    if (criteria.clearedStatus == "cleared") {
        builder.add("UPPER(COALESCE(t.clr, '')) = 'C'");
    } else if (criteria.clearedStatus == "uncleared") {
        builder.add("UPPER(COALESCE(t.clr, '')) <> 'C'");
    }
    return builder.prepare(LocalDbService::database(),
                           accountId ? fullSelectList : narrowSelectList);
}

// Live values of one text column used within the last 18 months, trimmed, one per letter-case
// family (its byte-wise smallest spelling), sorted ignoring case. `column` is one of the three
// fixed names passed below, never outside input.
std::vector<std::string> suggestionsFrom(const std::string& column) {
    const std::string trimmedColumn = "TRIM(" + column + ")";
    SQLite::Statement query(
        LocalDbService::database(),
        "SELECT MIN(" + trimmedColumn + ") AS " + column +
            " FROM transactions WHERE is_deleted = 0 AND " + column + " IS NOT NULL AND " +
            trimmedColumn + " <> '' AND transaction_date >= date('now', '-18 months') GROUP BY " +
            "LOWER(" + trimmedColumn + ") ORDER BY " + column + " COLLATE NOCASE");
    std::vector<std::string> suggestions;
    while (query.executeStep()) {
        suggestions.push_back(query.getColumn(0).getString());
    }
    return suggestions;
}

} // namespace

std::vector<SqlRow>
LocalDbService::searchTransactions(const TransactionSearchCriteria& criteria,
                                   const std::optional<std::string>& accountId) {
    auto query = prepareSearch(criteria, accountId);
    return store::readAllRows(query);
}

std::vector<RegisterTransaction>
LocalDbService::searchLocalTransactions(const std::string& accountId,
                                        const TransactionSearchCriteria& criteria) {
    auto query = prepareSearch(criteria, accountId);
    return store::readRegisterTransactions(query);
}

std::vector<SqlRow>
LocalDbService::searchAllLocalTransactions(const TransactionSearchCriteria& criteria) {
    return searchTransactions(criteria, std::nullopt);
}

std::vector<std::string> LocalDbService::getPayeeSuggestions() {
    return suggestionsFrom("payee");
}

std::vector<std::string> LocalDbService::getCommentSuggestions() {
    return suggestionsFrom("comment");
}

std::vector<std::string> LocalDbService::getCategorySuggestions() {
    return suggestionsFrom("category");
}
