// SPDX-License-Identifier: GPL-3.0-or-later
// Makes random register changes through RegisterChangeService, one after another, on the database
// in the given application-support folder. Each change is announced before it starts and its rows
// are printed, read back as stored, once it has returned (see change_lines.h).
//
// Without a pause it changes on until it is killed: the crash test kills it at random moments and
// checks what the database kept. With one it waits a random time up to that many milliseconds
// between changes and ends after the change in progress once its standard input closes: the
// concurrency test lets it change rows while sync runs of its own write to the same database.
//
// Usage: korrowin_change_driver <application-support folder> <seed> [<longest pause in ms>]

#include "change_lines.h"
#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/store/sql_support.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <iostream>
#include <poll.h>
#include <random>
#include <unistd.h>

namespace {

void printLine(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

std::optional<SqlRow> storedRow(const std::string& id) {
    SQLite::Statement query(LocalDbService::database(),
                            "SELECT * FROM transactions WHERE id = ? LIMIT 1");
    query.bind(1, id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return store::readRow(query);
}

class Driver {
public:
    explicit Driver(std::uint32_t seed)
        : random(seed)
        , idPrefix("r" + std::to_string(seed) + "-")
        , accounts(LocalDbService::getLocalAccounts()) {}

    // Waits a random time up to the pause; true when standard input ended meanwhile.
    bool inputEndsWithin(int longestPauseMs) {
        pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
        if (poll(&input, 1, pick(longestPauseMs + 1)) <= 0) {
            return false;
        }
        char byte = 0;
        return read(STDIN_FILENO, &byte, 1) <= 0;
    }

    void makeOneChange() {
        const int kind = pick(20);
        if (kind < 6) {
            addRow(false);
        } else if (kind < 9) {
            addRow(true);
        } else if (const auto id = liveRowId(); !id) {
            addRow(false);
        } else if (kind < 14) {
            edit(*id);
        } else if (kind < 16) {
            remove(*id);
        } else {
            toggleCleared(*id);
        }
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    std::string newId() { return idPrefix + std::to_string(++counter); }
    std::string date() { return "2024-01-0" + std::to_string(1 + pick(9)); }
    // Zero and both signs, so rows of one date fall on both sides of the deposit/payment split.
    std::int64_t amount() {
        return std::uniform_int_distribution<std::int64_t>(-5000, 5000)(random);
    }
    std::string payee() { return "P" + std::to_string(pick(1000)); }

    std::optional<std::string> liveRowId() {
        auto& db = LocalDbService::database();
        const auto count =
            store::queryInteger(db, "SELECT COUNT(*) FROM transactions WHERE is_deleted = 0");
        if (count == 0) {
            return std::nullopt;
        }
        SQLite::Statement query(
            db, "SELECT id FROM transactions WHERE is_deleted = 0 ORDER BY id LIMIT 1 OFFSET ?");
        query.bind(1, static_cast<std::int64_t>(pick(static_cast<int>(count))));
        query.executeStep();
        return query.getColumn(0).getString();
    }

    std::vector<std::string> withPartner(const std::string& id) {
        SQLite::Statement query(LocalDbService::database(),
                                "SELECT p.id FROM transactions t JOIN transactions p ON "
                                "p.transfer_group_id = t.transfer_group_id AND p.id <> t.id "
                                "WHERE t.id = ? AND t.transfer_group_id <> ''");
        query.bind(1, id);
        std::vector<std::string> ids{id};
        while (query.executeStep()) {
            ids.push_back(query.getColumn(0).getString());
        }
        return ids;
    }

    static void announce(const std::vector<std::string>& ids) {
        std::string line = "next";
        for (const auto& id : ids) {
            line += " " + id;
        }
        printLine(line);
    }

    static void printStored(const std::vector<std::string>& ids) {
        for (const auto& id : ids) {
            const auto row = storedRow(id);
            if (!row) {
                throw std::runtime_error("Changed row " + id + " is not stored");
            }
            const auto clr = valueOf(*row, "clr");
            printLine(rowLine({.id = id,
                               .accountId = sqlValueToText(valueOf(*row, "accountid")),
                               .date = sqlValueToText(valueOf(*row, "transaction_date")),
                               .amount = requireInteger(valueOf(*row, "amount"), "amount"),
                               .payee = sqlValueToText(valueOf(*row, "payee")),
                               .clr = isNull(clr) ? "-" : sqlValueToText(clr),
                               .isDeleted = static_cast<int>(
                                   requireInteger(valueOf(*row, "is_deleted"), "is_deleted"))}));
        }
        printLine("done");
    }

    void addRow(bool transfer) {
        const std::size_t from = static_cast<std::size_t>(pick(static_cast<int>(accounts.size())));
        std::optional<Account> to;
        if (transfer) {
            to = accounts[(from + 1 +
                           static_cast<std::size_t>(pick(static_cast<int>(accounts.size()) - 1))) %
                          accounts.size()];
        }
        const NewTransactionIds ids{.row = newId(),
                                    .transferGroup = transfer ? newId() : std::string(),
                                    .partner = transfer ? newId() : std::string()};
        TransactionFieldTexts fields;
        fields.payee = payee();
        const auto rows = newTransactionRows(fields, date(), amount(), accounts[from], to, ids);
        const std::vector<std::string> touched =
            transfer ? std::vector{ids.row, ids.partner} : std::vector{ids.row};
        announce(touched);
        RegisterChangeService::addTransaction(rows);
        printStored(touched);
    }

    void edit(const std::string& id) {
        const auto touched = withPartner(id);
        TransactionEdit edit = TransactionEdit::of(RegisterTransaction::fromJson(*storedRow(id)));
        switch (pick(3)) {
        case 0:
            edit.transactionDate = date();
            break;
        case 1:
            edit.amount = amount();
            break;
        default:
            edit.payee = payee();
            break;
        }
        announce(touched);
        RegisterChangeService::editTransaction(edit);
        printStored(touched);
    }

    void remove(const std::string& id) {
        const auto touched = withPartner(id);
        announce(touched);
        RegisterChangeService::deleteTransaction(id);
        printStored(touched);
    }

    void toggleCleared(const std::string& id) {
        const bool cleared = !RegisterTransaction::fromJson(*storedRow(id)).isCleared();
        announce({id});
        RegisterChangeService::setTransactionCleared(id, cleared);
        printStored({id});
    }

    std::mt19937 random;
    std::string idPrefix;
    int counter = 0;
    std::vector<Account> accounts;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: korrowin_change_driver <application-support folder> <seed> "
                     "[<longest pause in ms>]\n";
        return 2;
    }
    try {
        LocalDbService::configure({.applicationSupportDirectory = argv[1],
                                   .legacyDatabasesDirectory = {},
                                   .secretKeyDirectory = {}});
        Driver driver(static_cast<std::uint32_t>(std::stoul(argv[2])));
        const std::optional<int> longestPauseMs =
            argc == 4 ? std::optional(std::stoi(argv[3])) : std::nullopt;
        printLine("ready");
        do {
            driver.makeOneChange();
        } while (!longestPauseMs || !driver.inputEndsWithin(*longestPauseMs));
    } catch (const std::exception& error) {
        printLine(std::string("error ") + error.what());
        return 1;
    }
}
