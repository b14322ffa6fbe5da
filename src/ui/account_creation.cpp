// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/account_creation.h"

#include "services/changes/account_change_service.h"

#include <QUuid>

namespace {

// Builds the work that adds an account. The ids are drawn while the work is built, not when it
// runs, and the closure keeps the finished account, so the id it returns is the one it added.
std::string newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

} // namespace

std::function<std::string()> addAccountWork(const AccountFormCheck& accepted) {
    NewAccount account{.id = newId(),
                       .values = accepted.values.value_or(AccountFormValues{}),
                       .opening = accepted.opening,
                       .openingRowId = accepted.opening ? newId() : std::string()};
    return [account = std::move(account)] {
        AccountChangeService::addAccount(account);
        return account.id;
    };
}
