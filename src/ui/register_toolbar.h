// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class BusyIndicator;
class QToolButton;

// The buttons under the register, spread evenly, with their labels under their icons while the
// labels all fit, else with their icons only (the label then shows as the tooltip). The window
// decides which are enabled.
class RegisterToolbar : public QWidget {
    Q_OBJECT
public:
    explicit RegisterToolbar(QWidget* parent);

    void setEditEnabled(bool enabled);
    void setDeleteEnabled(bool enabled);
    // Export, Reconcile and Print need an account whose register is shown.
    void setExportEnabled(bool enabled);
    void setReconcileEnabled(bool enabled);
    void setPrintEnabled(bool enabled);
    // The search button of the selected account: its label, and a filled filter icon while a
    // filter is active.
    void setCurrentSearch(const QString& label, bool filterActive, bool enabled);
    // While syncing, the Sync button is disabled and shows a spinner instead of its label.
    void setSyncing(bool syncing);
    // The Sync button is there only once sync is set up.
    void setSyncShown(bool shown);

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    void newClicked();
    void editClicked();
    void deleteClicked();
    void currentSearchClicked();
    void allSearchClicked();
    void reconcileClicked();
    void settingsClicked();
    void syncClicked();
    void importClicked();
    void exportClicked();
    void reportsClicked();
    void printClicked();

private:
    void fitLabels();

    QList<QToolButton*> buttons;
    QIcon outlinedFilterIcon;
    QIcon filledFilterIcon;
    QIcon syncIcon;
    QToolButton* editButton;
    QToolButton* deleteButton;
    QToolButton* exportButton;
    QToolButton* reconcileButton;
    QToolButton* printButton;
    QToolButton* currentSearchButton;
    QToolButton* syncButton;
    BusyIndicator* syncSpinner;
};
