// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// A password text field with an eye button at its end that shows or hides the text. The text is
// masked with "•" while hidden; each field starts hidden. With a length limit, a counter under
// the field shows how many of the allowed characters are used.
class PasswordField : public QWidget {
    Q_OBJECT
public:
    explicit PasswordField(const QString& label, QWidget* parent = nullptr, int maxLength = 0);

    QString text() const;
    void setText(const QString& text);
    void clear();
    bool isTextShown() const { return textShown; }
    void setTextShown(bool shown);

    QLineEdit* lineEdit() const { return edit; }
    QToolButton* toggleButton() const { return toggle; }

signals:
    void textShownChanged(bool shown);

private:
    void updateCounter();

    QLineEdit* edit;
    QToolButton* toggle;
    QLabel* counter = nullptr;
    bool textShown = false;
};
