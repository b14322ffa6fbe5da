// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/display_formats.h"
#include "rules/local_lock.h"
#include "rules/register_columns.h"

#include <QDialog>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class PasswordField;
class QVBoxLayout;

// The settings: who the account owner is, the way to the accounts and owner dialogs, and the
// device's settings. It stores nothing itself: its sliders report each move at once (the window
// shows them live), and "Save" asks the window to store the choices, which closes the dialog
// once they are stored. The buttons that lead to other dialogs close it with their follow-up.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    struct Content {
        std::optional<nlohmann::json> currentUserInfo; // none when no user name is stored
        bool onlineAccountAvailable = false;
        std::string rowColorTheme;
        bool syncEnabled = false;
        bool automaticSync = true;
        bool requirePassword = false;
        // A local lock's password is stored (offered only without an owner record).
        bool localPasswordStored = false;
        double registerFontSize = 14;
        ColumnWidthWeights columnWidthWeights;
        std::string serverBaseUrl; // as stored; empty for the built-in default
        DisplayFormats formats;
    };
    enum class FollowUp { none, manageAccounts, modifyOwner, switchOwner, forgotPassword };

    SettingsDialog(QWidget* parent, const Content& content);

    const std::string& chosenRowColorTheme() const { return rowColorTheme; }
    bool chosenSyncEnabled() const;
    bool chosenAutomaticSync() const;
    bool chosenRequirePassword() const;
    // The local lock's switch and password fields; none when the dialog offers the owner's lock.
    std::optional<LocalLockEntries> chosenLocalLock() const;
    // The "Server address" as typed, without blanks around it.
    std::string chosenServerAddress() const;
    // The money and date formats as chosen, the symbol without blanks around it.
    DisplayFormats chosenFormats() const;
    FollowUp followUp() const { return chosenFollowUp; }

    // Keeps the dialog open with the reason the choices were not stored.
    void showSaveError(const QString& text);

signals:
    void registerFontSizeChanged(double fontSize);
    void columnWeightChanged(const QString& columnTitle, int weight);
    void saveRequested();

private:
    QWidget* buildContent(const Content& content);
    void addOwnerSection(QWidget* page, QVBoxLayout* layout, const Content& content);
    void addDisplaySection(QWidget* page, QVBoxLayout* layout, const Content& content);
    void addLocalLockSection(QWidget* page, QVBoxLayout* layout, const Content& content);
    void addFormatSection(QWidget* page, QVBoxLayout* layout, const DisplayFormats& formats);
    // The example under the format choices, or what keeps them from being used.
    void showFormatExample();
    void closeFor(FollowUp followUp);

    std::string rowColorTheme;
    bool storedRequirePassword;
    FollowUp chosenFollowUp = FollowUp::none;
    QCheckBox* requirePasswordSwitch = nullptr;
    QCheckBox* localLockSwitch = nullptr;
    PasswordField* localPasswordField = nullptr;
    PasswordField* localPasswordRepeatField = nullptr;
    QCheckBox* syncSwitch = nullptr;
    QCheckBox* automaticSyncSwitch = nullptr;
    QLineEdit* serverAddressField = nullptr;
    QLineEdit* currencySymbolField = nullptr;
    QComboBox* symbolPlacementList = nullptr;
    QComboBox* decimalMarkList = nullptr;
    QComboBox* groupingMarkList = nullptr;
    QComboBox* dateStyleList = nullptr;
    QLabel* formatExample = nullptr;
    QLabel* saveError = nullptr;
};
