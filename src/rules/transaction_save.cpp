// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/transaction_save.h"

#include "common/cents.h"
#include "common/text.h"
#include "rules/register_row_actions.h"

namespace {

// Turns the form's texts into the rows and the queue payload that a save writes. readSaveValues
// runs first, and its date and signed amount are what newTransactionRows and editedTransaction
// expect as arguments. The rows of a new entry then go to newTransactionPayload. Texts are trimmed
// on the way, and a blank check number becomes no value at all, while a blank category or comment
// stays an empty text.
std::optional<std::string> textOrNone(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

} // namespace

SaveValues readSaveValues(const TransactionFieldTexts& fields, const MoneyFormat& format) {
    const auto date = normalizeTransactionDate(fields.date);
    if (!date) {
        return {.date = {},
                .amount = 0,
                .error = transactionDateProblem(fields.date),
                .problemField = ReadField::date};
    }
    auto amount = enteredAmountCents(fields.payment, fields.deposit, format);
    if (!amount.cents) {
        // This has to be the same test enteredAmountCents uses to choose its field; otherwise
        // problemField could point at one field while the error names the other.
        const bool paymentTyped = !trimmed(fields.payment).empty();
        return {.date = {},
                .amount = 0,
                .error = std::move(amount.error),
                .problemField = paymentTyped ? ReadField::payment : ReadField::deposit};
    }
    return {.date = *date, .amount = *amount.cents, .error = {}, .problemField = {}};
}

NewTransactionRows newTransactionRows(const TransactionFieldTexts& fields, const std::string& date,
                                      std::int64_t amount, const Account& account,
                                      const std::optional<Account>& transferAccount,
                                      const NewTransactionIds& ids) {
    NewLocalTransaction row;
    row.id = ids.row;
    row.accountId = account.id;
    row.transactionDate = date;
    row.checknumber = textOrNone(trimmed(fields.checknumber));
    row.payee = trimmed(fields.payee);
    row.category = trimmed(fields.category);
    row.comment = trimmed(fields.comment);
    row.amount = amount;
    // Without a transfer account, the group and partner ids are ignored and the transfer fields
    // keep their defaults.
    if (!transferAccount) {
        return {.row = std::move(row), .partner = std::nullopt};
    }
    row.sourceTransferName = transferAccount->name;
    row.transferAccountId = transferAccount->id;
    row.transferGroupId = ids.transferGroup;
    row.transactionType = "transfer";

    // The copy is taken after the shared fields are set, so the partner inherits the date, texts,
    // group and type. A shared field assigned to row below this point would be missing from the
    // partner.
    NewLocalTransaction partner = row;
    partner.id = ids.partner;
    partner.accountId = transferAccount->id;
    partner.checknumber.reset();
    // The two amounts cancel out: -1250 in one account is 1250 in the other.
    partner.amount = negateCents(amount);
    partner.sourceTransferName = account.name;
    partner.transferAccountId = account.id;
    return {.row = std::move(row), .partner = std::move(partner)};
}

nlohmann::ordered_json newTransactionPayload(const NewTransactionRows& rows) {
    const NewLocalTransaction& row = rows.row;
    nlohmann::ordered_json payload;
    // An ordered_json keeps insertion order, so these assignments also fix the order of the keys.
    payload["id"] = row.id;
    payload["accountid"] = row.accountId;
    payload["transaction_date"] = row.transactionDate;
    payload["payee"] = row.payee;
    payload["amount"] = row.amount;
    payload["checknumber"] = payloadText(row.checknumber);
    payload["category"] = payloadText(row.category);
    payload["comment"] = payloadText(row.comment);
    payload["clr"] = nullptr;
    payload["transfer_accountid"] = payloadText(row.transferAccountId);
    payload["transfer_transaction_id"] =
        payloadText(rows.partner ? std::optional(rows.partner->id) : std::nullopt);
    payload["transfer_group_id"] = payloadText(row.transferGroupId);
    return payload;
}

RegisterTransaction editedTransaction(const RegisterTransaction& row,
                                      const TransactionFieldTexts& fields, const std::string& date,
                                      std::int64_t amount) {
    // Starting from a copy carries over whatever is not assigned below. Only this row is built; a
    // transfer's partner is not changed here.
    RegisterTransaction edited = row;
    edited.transactionDate = date;
    edited.checknumber = textOrNone(trimmed(fields.checknumber));
    edited.payee = trimmed(fields.payee);
    edited.amount = amount;
    edited.category = trimmed(fields.category);
    edited.comment = trimmed(fields.comment);
    return edited;
}
