// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <stdexcept>

namespace korrowin::server::common {

// Refusals of a request, each with a plain-text reason for the person reading the client's error.
// Nothing of a refused request is kept: they are raised inside its database transaction.

// Malformed or incomplete input (HTTP 400).
class InvalidInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input that clashes with stored data: another owner's id, a taken e-mail address (HTTP 409).
class Conflict : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// More requests of a kind than the server takes from one client or for one address in a while
// (HTTP 429).
class TooManyRequests : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace korrowin::server::common
