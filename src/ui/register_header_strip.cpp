// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/register_header_strip.h"

#include "rules/money_text.h"
#include "ui/busy_indicator.h"
#include "ui/quick_filter_field.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates the strip's widgets once and afterwards changes only their texts, colours and
// visibility. The setters do not depend on each other, except for the two sync ones, which share
// the space under the balance. Each of those records a flag and leaves the choice to showSyncLine,
// so they may be called in any order.
QLabel* makeLabel(QWidget* parent, const QString& objectName, int pixelSize, bool bold) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText); // account names and messages, never markup
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

void setTextColor(QLabel* label, const QColor& color) {
    // The palette is changed as a copy and set back, because palette() gives only a const
    // reference. WindowText is the role a QLabel draws its text with.
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

} // namespace

// Each widget gets the strip as its parent, so Qt deletes it together with the strip. The optional
// parts start hidden and appear when their setter is given something.
RegisterHeaderStrip::RegisterHeaderStrip(QWidget* parent)
    : QWidget(parent)
    , nameLabel(makeLabel(this, QStringLiteral("accountNameLabel"), 24, true))
    , filterLabel(makeLabel(this, QStringLiteral("filterLineLabel"), 13, false))
    , balanceLabel(makeLabel(this, QStringLiteral("balanceLabel"), 24, true))
    , syncProgressLabel(makeLabel(this, QStringLiteral("syncProgressLabel"), 12, false))
    , syncNoticeLabel(makeLabel(this, QStringLiteral("syncNoticeLabel"), 12, false))
    , syncNoticeButton(new QPushButton(this))
    , busyIndicator(new BusyIndicator(18, toQColor(primaryColor), this))
    , quickFilterField(new QuickFilterField(this)) {
    setObjectName(QStringLiteral("registerHeaderStrip"));
    setFixedHeight(90);
    // A plain child widget does not paint its palette background by itself, so the white colour
    // below has an effect only with this switched on.
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::white);
    setPalette(colors);
    setTextColor(filterLabel, toQColor(filterLineColor));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 12);
    auto* nameColumn = new QVBoxLayout();
    nameColumn->setSpacing(4);
    // The stretches above and below keep the name vertically centred, whether or not the filter
    // line is visible.
    nameColumn->addStretch();
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(12);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(busyIndicator);
    nameRow->addStretch();
    nameColumn->addLayout(nameRow);
    nameColumn->addWidget(filterLabel);
    nameColumn->addStretch();
    layout->addLayout(nameColumn, 1);
    // As wide as a few words, narrower in a small window, where the name gives way first.
    quickFilterField->setMinimumWidth(120);
    quickFilterField->setMaximumWidth(260);
    quickFilterField->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A long name or filter line is cut rather than holding the window wide.
    nameLabel->setMinimumWidth(1);
    filterLabel->setMinimumWidth(1);
    filterLabel->setWordWrap(true);
    // The name column and this box have the same stretch factor. The box stops growing at 260
    // pixels, and width beyond that goes to the name; the balance column has no stretch.
    layout->addWidget(quickFilterField, 1);
    layout->addSpacing(16);
    auto* balanceColumn = new QVBoxLayout();
    balanceColumn->setSpacing(4);
    balanceColumn->addStretch();
    balanceColumn->addWidget(balanceLabel, 0, Qt::AlignRight);
    balanceColumn->addWidget(syncProgressLabel, 0, Qt::AlignRight);
    auto* noticeRow = new QHBoxLayout();
    noticeRow->setSpacing(8);
    noticeRow->addStretch();
    noticeRow->addWidget(syncNoticeLabel);
    noticeRow->addWidget(syncNoticeButton);
    balanceColumn->addLayout(noticeRow);
    balanceColumn->addStretch();
    layout->addLayout(balanceColumn);
    // Children appear together with their parent unless they were hidden explicitly.
    filterLabel->hide();
    busyIndicator->setObjectName(QStringLiteral("registerBusyIndicator"));
    busyIndicator->hide();
    setTextColor(syncProgressLabel, QColor(0x54, 0x6E, 0x7A));
    syncProgressLabel->hide();
    syncNoticeButton->setObjectName(QStringLiteral("syncNoticeButton"));
    syncNoticeButton->setAutoDefault(false);
    syncNoticeButton->setCursor(Qt::PointingHandCursor);
    syncNoticeButton->setStyleSheet(
        QStringLiteral("QPushButton { font-size: 12px; padding: 1px 10px; }"));
    syncNoticeLabel->hide();
    syncNoticeButton->hide();
    // The strip only passes the click on; RegisterPage decides what it means from the kind of
    // notice it last showed.
    connect(syncNoticeButton, &QPushButton::clicked, this,
            &RegisterHeaderStrip::syncNoticeButtonClicked);
}

void RegisterHeaderStrip::setAccountName(const QString& name) {
    nameLabel->setText(name);
}

void RegisterHeaderStrip::setFilterLine(const std::optional<QString>& text) {
    filterLabel->setText(text.value_or(QString()));
    // Presence decides, not length: a present but empty text still makes the label visible.
    filterLabel->setVisible(text.has_value());
}

void RegisterHeaderStrip::setBalance(std::optional<std::int64_t> cents, const MoneyFormat& money) {
    // Zero cents is a balance and is shown as an amount; only a missing value empties the label.
    // The old colour then stays, which does not show on an empty label.
    balanceLabel->setText(cents ? toQString(formatMoney(*cents, money)) : QString());
    if (cents) {
        setTextColor(balanceLabel, toQColor(balanceColor(*cents)));
    }
}

void RegisterHeaderStrip::setSyncProgress(const std::optional<QString>& text) {
    syncProgressLabel->setText(text.value_or(QString()));
    progressShown = text.has_value();
    showSyncLine();
}

void RegisterHeaderStrip::setSyncNotice(const std::optional<SyncNotice>& notice) {
    noticeShown = notice.has_value();
    // Without a notice the old text and colour stay in the widgets, which showSyncLine hides.
    if (notice) {
        syncNoticeLabel->setText(notice->text);
        syncNoticeButton->setText(notice->buttonText);
        setTextColor(syncNoticeLabel,
                     notice->isError ? QColor(0xC6, 0x28, 0x28) : QColor(0xE6, 0x51, 0x00));
    }
    showSyncLine();
}

// Progress wins over a notice. If a notice is set and a download starts, the notice disappears;
// when the progress is cleared it comes back without being set again, because noticeShown was
// kept.
void RegisterHeaderStrip::showSyncLine() {
    syncProgressLabel->setVisible(progressShown);
    syncNoticeLabel->setVisible(noticeShown && !progressShown);
    syncNoticeButton->setVisible(noticeShown && !progressShown);
}

void RegisterHeaderStrip::setBusy(bool busy) {
    busyIndicator->setVisible(busy);
}
