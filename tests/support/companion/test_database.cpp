// SPDX-License-Identifier: GPL-3.0-or-later

#include "test_database.h"

#include <pqxx/pqxx>
#include <random>

// Creates a randomly named database through the postgres database and drops it again on
// destruction.
TestDatabase::TestDatabase() {
    std::random_device random;
    name = "korrowin_test_" + std::to_string(random()) + std::to_string(random());
    pqxx::connection admin("dbname=postgres");
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence the nontransaction.
    pqxx::nontransaction(admin).exec("CREATE DATABASE " + admin.quote_name(name));
}

TestDatabase::~TestDatabase() {
    try {
        pqxx::connection admin("dbname=postgres");
        // FORCE ends sessions still connected, which would otherwise block the drop.
        pqxx::nontransaction(admin).exec("DROP DATABASE IF EXISTS " + admin.quote_name(name) +
                                         " WITH (FORCE)");
    } catch (const std::exception&) {
        // The throwaway cluster goes away with the test run anyway.
    }
}
