// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/blocking_progress_dialog.h"
#include "ui/password_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(PasswordField, EyeButtonShowsAndHidesTheTextItKeeps) {
    PasswordField field(QStringLiteral("Password"));
    field.show();
    // The space at the end is part of the password; it has to survive both switches, which the
    // last check confirms.
    QTest::keyClicks(field.lineEdit(), QStringLiteral("s3cret "));
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field.toggleButton()->toolTip(), QStringLiteral("Show password"));

    QTest::mouseClick(field.toggleButton(), Qt::LeftButton);
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(field.toggleButton()->toolTip(), QStringLiteral("Hide password"));

    QTest::mouseClick(field.toggleButton(), Qt::LeftButton);
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field.text(), QStringLiteral("s3cret "));
}

TEST(PasswordField, LimitStopsTypingAndCounts) {
    PasswordField field(QStringLiteral("New Password"), nullptr, 20);
    field.show();
    // 26 letters are typed against a limit of 20: "a" to "t" are kept and the last six are dropped
    // as they come. The counter then reads "20/20", the length in use before the limit.
    QTest::keyClicks(field.lineEdit(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(field.text(), QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_EQ(field.findChild<QLabel*>(QStringLiteral("passwordCounter"))->text(),
              QStringLiteral("20/20"));
}

TEST(BlockingProgressDialog, EndsOnlyWhenItsFlowFinishesIt) {
    BlockingProgressDialog dialog(nullptr, QStringLiteral("Working..."));
    dialog.open();
    // Escape and close() reach a dialog by different ways, a key press that rejects it and a close
    // event. Both have to be refused, as the user must not dismiss the dialog while its work is
    // running.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    dialog.finish();
    EXPECT_FALSE(dialog.isVisible());
}
