#pragma once

#include <QDialog>

// A modal dialog without title or buttons: a spinner and a message while the window waits on
// the server. Neither Escape nor a click beside it closes it; the flow that opened it calls
// finish() once its work is over.
class BlockingProgressDialog : public QDialog {
    Q_OBJECT
public:
    BlockingProgressDialog(QWidget* parent, const QString& message, int width = 0);

    void finish();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool finishing = false;
};
