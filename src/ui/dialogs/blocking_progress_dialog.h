#pragma once

#include <QDialog>

// A small modal notice with a spinner, shown while the program works and closed by the code
// that opened it (with accept()). The user cannot dismiss it: Escape and the window's close
// button do nothing.
class BlockingProgressDialog : public QDialog {
    Q_OBJECT
public:
    BlockingProgressDialog(QWidget* parent, const QString& message);

    void reject() override;
};
