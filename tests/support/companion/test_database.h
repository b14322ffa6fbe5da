// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// A fresh, empty PostgreSQL database for one test process, dropped again at the end. The server
// is the one named by the PG* variables, which the test run gets from pg_virtualenv.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // A libpq connection string for it; host, port, user and password come from the PG* variables.
    std::string connectionString() const { return "dbname=" + name; }

private:
    std::string name;
};
