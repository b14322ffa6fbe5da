// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/transaction_save.h"

#include "rules/register_row_actions.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Follows a save from the typed texts to the rows and JSON that come out of it. readSaveValues
// turns the date and amount texts into values or a single error; newTransactionRows joins such
// values with the remaining texts into one row, or two for a transfer, and editedTransaction
// applies them to an existing row. The payload functions then write the result as JSON. New ids
// are passed in, not generated inside, so the tests can name the ids they expect.
const Account checking{
    .id = "acc-a", .name = "Checking", .accountType = "checking", .currentBalance = 0};
const Account savings{
    .id = "acc-b", .name = "Savings", .accountType = "savings", .currentBalance = 0};
const NewTransactionIds ids{.row = "row-1", .transferGroup = "group-1", .partner = "row-2"};

// The spaces around the texts and the blank comment are there to show trimming. Each call returns
// a fresh value, so a test may change its copy freely. The date and payment matter only to
// readSaveValues: the row functions receive the date and the cents as separate arguments.
TransactionFieldTexts typedFields() {
    return {.date = " 2024-3-5 ",
            .checknumber = " 101 ",
            .payee = "  Shopwell ",
            .payment = "25.00",
            .deposit = "",
            .category = " Food ",
            .comment = "   "};
}

TEST(TransactionSave, DateAndAmountAreReadAfterTheDialogClosed) {
    struct Case {
        const char* date;
        const char* payment;
        const char* deposit;
        const char* savedDate;
        std::int64_t amount;
        const char* error; // empty when the entries can be saved
    };
    // A date that has the right shape but does not exist gets a message naming the broken limit,
    // such as 28 days for February 2023, while a wrong shape gets the general format hint. Amount
    // errors start with the name of their field.
    const Case cases[] = {
        {" 2024-3-5 ", "12.34", "", "2024-03-05", -1234, ""},
        {"2024-03-05", "", "1.005", "2024-03-05", 100, ""},
        {"2024-03-05", "-5", "", "2024-03-05", 500, ""},
        {"2023-02-29", "12.34", "", "", 0, "February has 28 days in 2023."},
        {"2024-04-31", "12.34", "", "", 0, "April has 30 days in 2024."},
        {"2024-00-10", "12.34", "", "", 0, "There is no month 0: months go from 1 to 12."},
        {"2024-05-0", "12.34", "", "", 0, "There is no day 0: days start at 1."},
        {"2024/03/05", "12.34", "", "", 0, "Enter a valid date as YYYY-MM-DD."},
        // The date is read first: with both wrong, the date's message is shown.
        {"", "abc", "", "", 0, "Enter a valid date as YYYY-MM-DD."},
        {"2024-03-05", "1,234.56", "", "2024-03-05", -123456, ""},
        {"2024-03-05", "12,3.4", "", "", 0,
         "Payment: write \",\" only between groups of three digits, as in 1,234.56."},
        {"2024-03-05", "", "inf", "", 0, "Deposit: enter an amount such as 1234.56."},
    };
    for (const auto& c : cases) {
        auto fields = typedFields();
        fields.date = c.date;
        fields.payment = c.payment;
        fields.deposit = c.deposit;
        const auto values = readSaveValues(fields, MoneyFormat{});
        EXPECT_EQ(values.error, c.error) << c.date << "|" << c.payment << "|" << c.deposit;
        // After an error the date and amount are not examined, so the "" and 0 in those rows of
        // the table are mere fillers.
        if (values.error.empty()) {
            EXPECT_EQ(values.date, c.savedDate) << c.date;
            EXPECT_EQ(values.amount, c.amount) << c.payment << "|" << c.deposit;
        }
    }
}

TEST(TransactionSave, PlainRowTakesTrimmedTexts) {
    // Without a target account the row is plain: the group and partner ids are passed in all the
    // same, but neither is used.
    const auto rows =
        newTransactionRows(typedFields(), "2024-03-05", -2500, checking, std::nullopt, ids);
    EXPECT_FALSE(rows.partner.has_value());
    const NewLocalTransaction& row = rows.row;
    EXPECT_EQ(row.id, "row-1");
    EXPECT_EQ(row.accountId, "acc-a");
    EXPECT_EQ(row.transactionDate, "2024-03-05");
    EXPECT_EQ(row.checknumber, "101");
    EXPECT_EQ(row.payee, "Shopwell");
    EXPECT_EQ(row.category, "Food");
    EXPECT_EQ(row.comment, ""); // a blank memo stays a text
    EXPECT_EQ(row.amount, -2500);
    EXPECT_EQ(row.sourceTransferName, std::nullopt);
    EXPECT_EQ(row.transferAccountId, std::nullopt);
    EXPECT_EQ(row.transferGroupId, std::nullopt);
    EXPECT_EQ(row.transactionType, "manual");

    // The comparison is on the text, so the order of keys counts, and it is not alphabetical as in
    // a default nlohmann::json object. Absent values are written as null instead of being left
    // out.
    EXPECT_EQ(newTransactionPayload(rows).dump(),
              R"({"id":"row-1","accountid":"acc-a","transaction_date":"2024-03-05",)"
              R"("payee":"Shopwell","amount":-2500,"checknumber":"101","category":"Food",)"
              R"("comment":"","clr":null,"transfer_accountid":null,)"
              R"("transfer_transaction_id":null,"transfer_group_id":null})");

    auto blankCheck = typedFields();
    blankCheck.checknumber = "  ";
    // A blank check number becomes absent, unlike a blank comment, which stays an empty text.
    EXPECT_EQ(newTransactionRows(blankCheck, "2024-03-05", 1, checking, std::nullopt, ids)
                  .row.checknumber,
              std::nullopt);
}

TEST(TransactionSave, TransferPairsTwoRowsThatNameEachOther) {
    const auto rows =
        newTransactionRows(typedFields(), "2024-03-05", -2500, checking, savings, ids);
    const NewLocalTransaction& row = rows.row;
    // Each row carries the name and id of the account on the other side: this one lies in Checking
    // and names Savings, and its partner the reverse. The shared group id ties the two together.
    EXPECT_EQ(row.sourceTransferName, "Savings");
    EXPECT_EQ(row.transferAccountId, "acc-b");
    EXPECT_EQ(row.transferGroupId, "group-1");
    EXPECT_EQ(row.transactionType, "transfer");
    EXPECT_EQ(row.checknumber, "101");

    // The test has to stop here if there is no partner, because dereferencing an empty optional on
    // the next line is undefined behavior.
    ASSERT_TRUE(rows.partner.has_value());
    const NewLocalTransaction& partner = *rows.partner;
    EXPECT_EQ(partner.id, "row-2");
    EXPECT_EQ(partner.accountId, "acc-b");
    EXPECT_EQ(partner.transactionDate, "2024-03-05");
    // The check number belongs to the entered row alone and is not copied to the partner.
    EXPECT_EQ(partner.checknumber, std::nullopt);
    EXPECT_EQ(partner.payee, "Shopwell");
    EXPECT_EQ(partner.category, "Food");
    EXPECT_EQ(partner.comment, "");
    // The partner takes the opposite amount, so the 2500 cents that leave Checking arrive in
    // Savings and the pair adds up to zero.
    EXPECT_EQ(partner.amount, 2500);
    EXPECT_EQ(partner.sourceTransferName, "Checking");
    EXPECT_EQ(partner.transferAccountId, "acc-a");
    EXPECT_EQ(partner.transferGroupId, "group-1");
    EXPECT_EQ(partner.transactionType, "transfer");

    // The payload describes the entered row only; the partner appears in it just as an id, under
    // transfer_transaction_id.
    EXPECT_EQ(newTransactionPayload(rows).dump(),
              R"({"id":"row-1","accountid":"acc-a","transaction_date":"2024-03-05",)"
              R"("payee":"Shopwell","amount":-2500,"checknumber":"101","category":"Food",)"
              R"("comment":"","clr":null,"transfer_accountid":"acc-b",)"
              R"("transfer_transaction_id":"row-2","transfer_group_id":"group-1"})");
}

// Only a transfer needs the opposite amount; the lowest 64-bit amount has none.
TEST(TransactionSave, TheLowestAmountCannotBeTransferred) {
    // This is -9223372036854775808, while the highest value is 9223372036854775807. Negating it
    // would overflow, which is undefined for signed integers, so the transfer throws instead.
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    EXPECT_THROW(newTransactionRows(typedFields(), "2024-03-05", lowest, checking, savings, ids),
                 std::overflow_error);
    EXPECT_EQ(newTransactionRows(typedFields(), "2024-03-05", lowest, checking, std::nullopt, ids)
                  .row.amount,
              lowest);
}

TEST(TransactionSave, EditKeepsTheClearedMarkAndTheRowsOtherValues) {
    RegisterTransaction row;
    row.id = "t-1";
    row.transactionDate = "2024-01-01";
    row.checknumber = "7";
    row.payee = "Old";
    row.category = "Old category";
    row.comment = "Old memo";
    row.amount = -100;
    row.balance = 900;
    row.sourceTransferName = "Savings";
    // The cleared mark and the transfer name have no field in the dialog, so an edit has to carry
    // them over from the row or they would be lost.
    row.clr = "c";
    row.isSynced = true;

    auto fields = typedFields();
    fields.checknumber = "";
    fields.category = "  ";
    fields.comment = " new memo ";
    // The new amount comes from the last argument, not from the "25.00" in the fields, and here it
    // turns a payment of 100 cents into a deposit of 4200.
    const auto edited = editedTransaction(row, fields, "2024-03-05", 4200);
    EXPECT_EQ(edited.id, "t-1");
    EXPECT_EQ(edited.transactionDate, "2024-03-05");
    // Emptied fields replace the old values but end differently: the check number becomes absent,
    // while the category becomes an empty text.
    EXPECT_EQ(edited.checknumber, std::nullopt);
    EXPECT_EQ(edited.payee, "Shopwell");
    EXPECT_EQ(edited.category, "");
    EXPECT_EQ(edited.comment, "new memo");
    EXPECT_EQ(edited.amount, 4200);
    EXPECT_EQ(edited.clr, "c");
    EXPECT_EQ(edited.sourceTransferName, "Savings");

    // An update sends no account or transfer keys, and it writes the removed check number as an
    // explicit null.
    EXPECT_EQ(transactionUpdatePayload(edited).dump(),
              R"({"id":"t-1","transaction_date":"2024-03-05","payee":"Shopwell","amount":4200,)"
              R"("category":"","comment":"new memo","clr":"c","checknumber":null})");
}

} // namespace
