// SPDX-License-Identifier: GPL-3.0-or-later
// Searching registers with a TransactionSearchCriteria.
//
// The search statement is put together from the fixed pieces below only; everything the user
// typed travels as a bound parameter.

#include "common/text.h"
#include "services/store/cancellable_read.h"
#include "services/store/local_db_service.h"
#include "services/store/raw_statement.h"
#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <array>
#include <string_view>

namespace {

// Turns search criteria into one SELECT and reads its rows in register order. buildSearchQuery
// hands each criterion that is set to a SearchQueryBuilder, which gathers conditions and their
// values side by side and joins the conditions with AND. Values are bound purely by position, so a
// condition and its values have to be added together. The public searches differ in the select
// list they ask for and in how they read the rows: through a SQLiteCpp statement or the raw one.
constexpr std::string_view fullSelectList = "t.*, COALESCE(a.name, '') AS account_name";
// readAccountSearchMatches reads these columns by position.
constexpr std::string_view matchSelectList =
    "t.transaction_date, t.checknumber, t.payee, t.category, t.comment, t.amount, "
    "COALESCE(a.name, '') AS account_name, t.rowid";
// Ends in an open WHERE, so at least one condition has to follow; buildSearchQuery makes sure of
// it by starting with the one on is_deleted.
constexpr std::string_view fromAndWhere =
    " FROM transactions t LEFT JOIN accounts a ON a.id = t.accountid WHERE ";

// Ties a text field of the criteria to the condition that searches its column. COALESCE lets a
// missing value be compared as the empty text.
struct ContainsFilter {
    std::string TransactionSearchCriteria::*text;
    std::string_view condition;
};

// The quick filter is built from this list too: a new entry widens it and its number of
// placeholders along with the single-field filters.
constexpr std::array<ContainsFilter, 5> containsFilters = {{
    {&TransactionSearchCriteria::payeeText, "LOWER(COALESCE(t.payee, '')) LIKE ?"},
    {&TransactionSearchCriteria::categoryText, "LOWER(COALESCE(t.category, '')) LIKE ?"},
    {&TransactionSearchCriteria::commentText, "LOWER(COALESCE(t.comment, '')) LIKE ?"},
    {&TransactionSearchCriteria::checkNumberText, "LOWER(COALESCE(t.checknumber, '')) LIKE ?"},
    {&TransactionSearchCriteria::transferText,
     "LOWER(COALESCE(t.source_transfer_name, '')) LIKE ?"},
}};

// The quick filter's condition: any of the contains filters' columns holds the text. Its one
// pattern is bound once for each of them.
const std::string& anyTextCondition() {
    // Static because the builder keeps only a view of the text, which must still be there when
    // build() joins the conditions.
    static const std::string condition = [] {
        std::string joined = "(";
        for (const auto& filter : containsFilters) {
            // A length of 1 is the opening parenthesis alone, so the first condition gets no OR
            // before it.
            joined += joined.size() > 1 ? " OR " : "";
            joined += filter.condition;
        }
        return joined + ")";
    }();
    return condition;
}

struct BoundFilter {
    std::optional<std::int64_t> TransactionSearchCriteria::*bound;
    std::string_view condition;
};

// Payments are stored as negative amounts and their bounds are given as positive cents: a minimum
// payment of 5000 finds -7500, but neither -2500 nor a deposit of 7500. The sign test in each
// condition means that a bound on payments leaves out deposits, and the other way round.
constexpr std::array<BoundFilter, 4> amountFilters = {{
    {&TransactionSearchCriteria::minPaymentCents, "t.amount < 0 AND ABS(t.amount) >= ?"},
    {&TransactionSearchCriteria::maxPaymentCents, "t.amount < 0 AND ABS(t.amount) <= ?"},
    {&TransactionSearchCriteria::minDepositCents, "t.amount > 0 AND t.amount >= ?"},
    {&TransactionSearchCriteria::maxDepositCents, "t.amount > 0 AND t.amount <= ?"},
}};

// A search statement: the fixed pieces joined, and the values to bind, in order.
struct SearchQuery {
    std::string sql;
    std::vector<SqlValue> parameters;
};

// Conditions are held as views, so a text passed in must outlive the builder; string literals and
// statics do.
class SearchQueryBuilder {
public:
    void add(std::string_view condition) { conditions.push_back(condition); }
    void add(std::string_view condition, SqlValue parameter) {
        conditions.push_back(condition);
        parameters.push_back(std::move(parameter));
    }
    // The user's % and _ keep their LIKE meaning. A condition may name the pattern more than
    // once (`placeholders`).
    void addContainsFilter(std::string_view condition, const std::string& value,
                           std::size_t placeholders = 1) {
        // A blank text adds no condition, so it narrows nothing. "Cafe" becomes the pattern
        // "%cafe%", in lower case to match the LOWER in the conditions.
        if (auto text = trimmed(value); !text.empty()) {
            std::string pattern = asciiLowerCase(text);
            pattern.insert(pattern.begin(), '%');
            pattern.push_back('%');
            conditions.push_back(condition);
            // One copy for each placeholder: the quick filter over five columns needs the same
            // pattern five times, or the values after it would be bound to the wrong places.
            parameters.insert(parameters.end(), placeholders, SqlValue(pattern));
        }
    }

    // Callable only on an expiring builder, because the parameters are moved out of it.
    SearchQuery build(std::string_view selectList) && {
        std::string sql = "SELECT ";
        sql += selectList;
        sql += fromAndWhere;
        for (std::size_t index = 0; index < conditions.size(); ++index) {
            sql += index == 0 ? "" : " AND ";
            sql += conditions[index];
        }
        sql += store::registerOrder("t.");
        return {std::move(sql), std::move(parameters)};
    }

private:
    std::vector<std::string_view> conditions;
    std::vector<SqlValue> parameters;
};

SearchQuery buildSearchQuery(const TransactionSearchCriteria& criteria,
                             const std::optional<std::string>& accountId,
                             std::string_view selectList) {
    SearchQueryBuilder builder;
    builder.add("t.is_deleted = 0");
    if (accountId) {
        builder.add("t.accountid = ?", *accountId);
    }
    for (const auto& filter : containsFilters) {
        builder.addContainsFilter(filter.condition, criteria.*filter.text);
    }
    // Joined with AND like the rest, so a row must satisfy the quick filter as well as each
    // single-field filter.
    builder.addContainsFilter(anyTextCondition(), criteria.anyText, containsFilters.size());
    // The dates are compared as text, which for "YYYY-MM-DD" is also date order. Both ends are
    // included.
    if (criteria.dateFrom) {
        builder.add("t.transaction_date >= ?", *criteria.dateFrom);
    }
    if (criteria.dateTo) {
        builder.add("t.transaction_date <= ?", *criteria.dateTo);
    }
    for (const auto& filter : amountFilters) {
        // Tests whether a bound is present, not its value: a minimum payment of 0 still filters,
        // and leaves just the payments.
        if (const auto& bound = criteria.*filter.bound) {
            builder.add(filter.condition, *bound);
        }
    }
    // Any other status adds no condition. Without COALESCE a row with a NULL mark would fail the
    // "uncleared" comparison and be missing from those results.
    if (criteria.clearedStatus == "cleared") {
        builder.add("UPPER(COALESCE(t.clr, '')) = 'C'");
    } else if (criteria.clearedStatus == "uncleared") {
        builder.add("UPPER(COALESCE(t.clr, '')) <> 'C'");
    }
    // Both ends are included; a row with a NULL created_at does not match.
    if (const auto& created = criteria.createdBetween) {
        builder.add("t.created_at >= ?", created->first);
        builder.add("t.created_at <= ?", created->last);
    }
    return std::move(builder).build(selectList);
}

SQLite::Statement prepare(const SearchQuery& search) {
    SQLite::Statement statement(LocalDbService::database(), search.sql);
    for (std::size_t index = 0; index < search.parameters.size(); ++index) {
        // SQLite numbers its placeholders from 1, the vector from 0.
        store::bindValue(statement, static_cast<int>(index) + 1, search.parameters[index]);
    }
    return statement;
}

AccountSearchMatches readAccountSearchMatches(const SearchQuery& search) {
    // Read through the raw statement: such a search can return every row of the database. The
    // matches keep their own copy of the texts, read here as views of the statement's buffers.
    store::RawStatement query(LocalDbService::database(), search.sql, search.parameters);
    AccountSearchMatches matches;
    while (query.step()) {
        matches.push_back({
            .transactionDate = query.textView(0),
            .checknumber = query.textView(1),
            .payee = query.textView(2),
            .category = query.textView(3),
            .comment = query.textView(4),
            .amount = query.value(5),
            .accountName = query.textView(6),
            .rowId = query.requiredInteger(7, "rowid"),
        });
    }
    return matches;
}

} // namespace

std::vector<SqlRow>
LocalDbService::searchTransactions(const TransactionSearchCriteria& criteria,
                                   const std::optional<std::string>& accountId) {
    // Within one account the rows carry every transaction column; across all accounts they carry
    // the shorter match list, which adds the rowid.
    auto query = prepare(
        buildSearchQuery(criteria, accountId, accountId ? fullSelectList : matchSelectList));
    return store::readAllRows(query);
}

std::vector<RegisterTransaction>
LocalDbService::searchLocalTransactions(const std::string& accountId,
                                        const TransactionSearchCriteria& criteria) {
    const auto search = buildSearchQuery(criteria, accountId, store::registerSelectList("t."));
    store::RawStatement query(database(), search.sql, search.parameters);
    return store::readRegisterTransactions(query);
}

const std::atomic<bool> LocalDbService::neverCancelled{false};

// Takes the rowid that a match carries. The result is empty if no row has it or the row is marked
// deleted, which can have happened since the search ran.
std::optional<TransactionPosition> LocalDbService::getSearchMatchPosition(std::int64_t rowId) {
    SQLite::Statement query(database(),
                            "SELECT id, accountid, transaction_date, amount, created_at "
                            "FROM transactions WHERE rowid = ? AND is_deleted = 0");
    query.bind(1, rowId);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return TransactionPosition::fromRow(store::readRow(query));
}

AccountSearchMatches
LocalDbService::searchAllLocalTransactions(const TransactionSearchCriteria& criteria,
                                           const std::atomic<bool>& cancelled) {
    // Named so that it lives until the rows are read; a temporary would be gone before the search
    // began. database() gives the guard and the read the same connection, as both run on this
    // thread.
    const store::CancellableRead cancellable(database(), cancelled);
    return readAccountSearchMatches(buildSearchQuery(criteria, std::nullopt, matchSelectList));
}
