// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

class QLabel;

// A modal dialog without title or buttons: a spinner and a message while the window waits on
// the server. Neither Escape nor a click beside it closes it; the flow that opened it calls
// finish() once its work is over.
class BlockingProgressDialog : public QDialog {
    Q_OBJECT
public:
    BlockingProgressDialog(QWidget* parent, const QString& message, int width = 0);

    void finish();
    // A flow that reports how far it got replaces the message as it goes.
    void setMessage(const QString& message);
    // A button that asks the flow to stop its work: the dialog stays until the flow finishes it.
    void offerCancel();

signals:
    void cancelRequested();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* text;
    bool finishing = false;
};
