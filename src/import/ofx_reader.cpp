// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/ofx_reader.h"

#include "import/ofx_elements.h"
#include "import/ofx_values.h"

namespace {

// The kinds of statement, by the aggregate that holds one.
struct StatementKind {
    // Doubles as the kind's identity: typeHintOf and accountKeyOf compare this name to tell the
    // kinds apart.
    std::string_view aggregate;
    std::string_view accountAggregate;
    std::string_view transactionList;
};
constexpr StatementKind bankStatement{"STMTRS", "BANKACCTFROM", "BANKTRANLIST"};
constexpr StatementKind cardStatement{"CCSTMTRS", "CCACCTFROM", "BANKTRANLIST"};
constexpr StatementKind brokerageStatement{"INVSTMTRS", "INVACCTFROM", "INVTRANLIST"};

// Card and brokerage statements are settled by their kind alone. Only a bank statement looks at
// ACCTTYPE, where a null account, a missing type or an unlisted one gives no hint.
std::optional<std::string> typeHintOf(const StatementKind& kind, const OfxElement* account) {
    if (kind.aggregate == cardStatement.aggregate) {
        return "credit card";
    }
    if (kind.aggregate == brokerageStatement.aggregate) {
        return "brokerage";
    }
    const auto type = account ? account->text("ACCTTYPE") : std::nullopt;
    if (type == "CHECKING") {
        return "checking";
    }
    if (type == "SAVINGS" || type == "MONEYMRKT") {
        return "savings";
    }
    if (type == "CREDITLINE") {
        return "credit card";
    }
    return std::nullopt;
}

// The account a statement is for: its number, and the bank's or broker's id, which tells two
// accounts of one number at two institutions apart.
struct AccountKey {
    std::optional<std::string> institution;
    std::optional<std::string> number;
    std::optional<std::string> typeHint;

    // The hint takes part in the comparison: one number at one bank, once as CHECKING and once as
    // SAVINGS, makes two accounts.
    bool operator==(const AccountKey&) const = default;
};

// Missing parts stay none, and none equals none, so statements of one kind that carry no account
// aggregate share a key and end up in one list.
AccountKey accountKeyOf(const StatementKind& kind, const OfxElement& statement) {
    const OfxElement* account = statement.child(kind.accountAggregate);
    return {.institution =
                account ? account->text(kind.aggregate == brokerageStatement.aggregate ? "BROKERID"
                                                                                       : "BANKID")
                        : std::nullopt,
            .number = account ? account->text("ACCTID") : std::nullopt,
            .typeHint = typeHintOf(kind, account)};
}

std::optional<std::string> payeeOf(const OfxElement& transaction) {
    if (auto name = transaction.text("NAME")) {
        return name;
    }
    if (const OfxElement* payee = transaction.child("PAYEE")) {
        if (auto name = payee->text("NAME")) {
            return name;
        }
    }
    if (auto name = transaction.text("EXTDNAME")) {
        return name;
    }
    return std::nullopt;
}

// Gives a row even when a value cannot be read: the raw text goes into the row's errors and the
// field stays none.
ImportedRow rowOf(const OfxElement& transaction, int place) {
    ImportedRow row;
    // OFX is often one line; rows are counted in file order instead.
    row.sourceLine = place;
    const auto posted = transaction.text("DTPOSTED");
    if (posted) {
        row.date = ofxCalendarDate(*posted);
        if (!row.date) {
            row.errors.push_back("Unreadable date: " + *posted);
        }
    }
    const auto amount = transaction.text("TRNAMT");
    if (amount) {
        row.amountCents = ofxAmountCents(*amount);
        if (!row.amountCents) {
            row.errors.push_back("Not an amount: " + *amount);
        }
    }
    // Takes whether the elements were present, not whether they could be read, because unreadable
    // values already have their error from above.
    requireDateAndAmount(row, posted.has_value(), amount.has_value());
    row.payee = payeeOf(transaction);
    row.memo = transaction.text("MEMO");
    // A bank that writes only a memo writes the payee there.
    if (!row.payee) {
        row.payee = std::move(row.memo);
        // Moving out of an optional leaves it holding a moved-from string, so only the reset makes
        // the memo none.
        row.memo.reset();
    }
    row.checkNumber = transaction.text("CHECKNUM");
    row.bankTransactionId = transaction.text("FITID");
    return row;
}

// Gathers the outcome of one file while walk visits the tree. readStatement and noteStatus collect
// rows, counts and bank messages; finish turns these into file errors, so it has to run after the
// walk. Entry i of keys belongs to entry i of file.accounts, and accountFor is the one place that
// adds to either.
class Reading {
public:
    ImportedFile file{.format = ImportFormat::ofx};

    void readStatement(const StatementKind& kind, const OfxElement& statement) {
        // The account is registered before its list is looked for, so a statement without
        // transactions still gives an account with no rows. The reference holds through the loop
        // because nothing in it adds an account.
        ImportedAccount& account = accountFor(accountKeyOf(kind, statement));
        const OfxElement* list = statement.child(kind.transactionList);
        if (!list) {
            return;
        }
        for (const OfxElement& entry : list->children) {
            const OfxElement* transaction = &entry;
            if (entry.name == "INVBANKTRAN") {
                // The wrapper holds an ordinary STMTTRN, read like a bank's own; child gives null
                // when there is none, and the entry is passed over.
                transaction = entry.child("STMTTRN");
            } else if (entry.name != "STMTTRN") {
                // DTSTART and DTEND are values; every other aggregate of a brokerage's list is
                // a trade or an income.
                investmentTransactions += entry.value ? 0 : 1;
                continue;
            }
            if (!transaction) {
                continue;
            }
            // The values of a cut-off transaction may be partial, so it gives no row and takes no
            // place in the count; finish reports it.
            if (!transaction->complete) {
                cutShort = true;
                continue;
            }
            account.rows.push_back(rowOf(*transaction, ++rowsRead));
        }
    }

    // Code 0 is OFX's success. Other codes are kept with their message, and a STATUS without a
    // code is ignored.
    void noteStatus(const OfxElement& status) {
        const auto code = status.text("CODE");
        if (code && *code != "0") {
            bankMessages.push_back(status.text("MESSAGE").value_or("no message") + " (code " +
                                   *code + ")");
        }
    }

    void finish(const OfxDocument& document) {
        if (document.tooDeep) {
            file.errors.push_back("The file nests its elements too deeply to be an OFX statement");
        }
        if (cutShort) {
            file.errors.push_back(
                "The file ends inside a transaction: it is cut short, and that transaction is "
                "left out");
        }
        if (investmentTransactions > 0) {
            file.errors.push_back(std::to_string(investmentTransactions) +
                                  " investment transactions (trades, income, transfers of "
                                  "securities) are skipped; the brokerage's cash rows are read");
        }
        // The bank's messages explain an absent statement, so they are reported only when no
        // account was found.
        if (file.accounts.empty()) {
            std::string error = "The file holds no bank, credit card or brokerage statement";
            for (const auto& message : bankMessages) {
                // Comparing addresses singles out the first message, so the lead-in is written
                // once: "; the bank says: A (code 5); B (code 7)".
                error += (&message == &bankMessages.front() ? "; the bank says: " : "; ") + message;
            }
            file.errors.push_back(std::move(error));
        }
    }

private:
    // Finds the list for a key or adds one. The reference lasts only until another key is added,
    // since push_back may move the accounts.
    ImportedAccount& accountFor(const AccountKey& key) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                return file.accounts[i];
            }
        }
        keys.push_back(key);
        file.accounts.push_back({.number = key.number, .name = {}, .typeHint = key.typeHint});
        return file.accounts.back();
    }

    std::vector<AccountKey> keys;
    std::vector<std::string> bankMessages;
    int rowsRead = 0;
    int investmentTransactions = 0;
    bool cutShort = false;
};

// Goes depth first and stops at a statement, whose contents readStatement handles, so a STATUS is
// noted only outside statements. The recursion goes as deep as the tree, which is why the nesting
// limit of the parse matters here.
void walk(const OfxElement& element, Reading& reading) {
    for (const StatementKind* kind : {&bankStatement, &cardStatement, &brokerageStatement}) {
        if (element.name == kind->aggregate) {
            reading.readStatement(*kind, element);
            return;
        }
    }
    if (element.name == "STATUS") {
        reading.noteStatus(element);
    }
    for (const OfxElement& child : element.children) {
        walk(child, reading);
    }
}

} // namespace

ImportedFile readOfx(std::string_view bytes) {
    // The header names a character set, but banks often write UTF-8 under "CHARSET:1252" and
    // Windows-1252 under "ISO-8859-1"; the bytes decide. Text that is valid UTF-8 is UTF-8 (a
    // Windows-1252 text almost never is, unless it is plain ASCII, which reads the same), and
    // any other text is Windows-1252, which also reads every ISO-8859-1 character.
    Reading reading;
    reading.file.encoding = detectTextEncoding(bytes);
    // The elements own their strings, so the decoded temporary may end with this statement.
    const OfxDocument document = parseOfxElements(decodeToUtf8(bytes, reading.file.encoding));
    walk(document.root, reading);
    reading.finish(document);
    // A member of a local object is not moved implicitly on return; without std::move the rows
    // would all be copied.
    return std::move(reading.file);
}
