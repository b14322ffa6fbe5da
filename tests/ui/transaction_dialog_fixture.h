// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "main_screen_fixture.h"
#include "rules/calendar_date.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <nlohmann/json.hpp>

// Replaces the field's text by typing it.
inline void typeInto(QLineEdit* field, std::string_view text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// The window with its transaction dialog, and helpers that fill the dialog as a user would.
class TransactionDialogTest : public MainScreenTest {
protected:
    // Opens the dialog through the window's flow: new without a row, edit with one. The dialog
    // shows once its suggestions are read.
    QDialog* openDialog(QCoro::Task<>& flow, std::optional<RegisterTransaction> row = {}) {
        flow = window->registerController().showTransactionDialog(std::move(row));
        waitForStoreWork();
        return dialog();
    }
    QDialog* dialog() const { return shownDialog("transactionDialog"); }

    QLineEdit* field(const char* objectName) const {
        auto* found = child<QLineEdit>(dialog(), objectName);
        EXPECT_NE(found, nullptr) << objectName;
        return found;
    }
    QComboBox* categoryBox() const { return child<QComboBox>(dialog(), "categoryBox"); }
    std::string text(const char* objectName) const {
        return field(objectName)->text().toStdString();
    }
    bool isSaveEnabled() const { return child<QPushButton>(dialog(), "saveButton")->isEnabled(); }

    void type(const char* objectName, std::string_view text) { typeInto(field(objectName), text); }

    void saveAndWait(QCoro::Task<>& flow) {
        clickButton(dialog(), "Save");
        awaitFlow(flow);
    }

    static std::string today() { return formatIsoDate(localToday()); }

    // One column of a stored row, as text.
    std::string stored(const std::string& id, const std::string& column) {
        return queryText("SELECT IFNULL(" + column + ", '<null>') FROM transactions WHERE id = '" +
                         id + "'");
    }
    std::int64_t transactionRows() { return queryInteger("SELECT COUNT(*) FROM transactions"); }
    std::vector<PendingSyncItem> queue() { return LocalDbService::getPendingSyncItems(); }
    static nlohmann::json payloadOf(const PendingSyncItem& item) {
        return nlohmann::json::parse(item.payload.value_or("null"));
    }
};
