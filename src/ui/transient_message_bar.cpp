// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/transient_message_bar.h"

#include <QEvent>
#include <QTimer>

namespace {
constexpr int barHeight = 48;
constexpr int widestBar = 600;
constexpr int hostMargin = 12;
constexpr int textMargin = 12; // above and below wrapped lines
} // namespace

TransientMessageBar::TransientMessageBar(QWidget* host)
    : QLabel(host)
    , hideTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("transientMessage"));
    setStyleSheet(QStringLiteral("QLabel { background-color: #323232; color: white;"
                                 " border-radius: 4px; padding: 0px 16px; font-size: 14px; }"));
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // Error messages carry the server's text: shown as it is (never read as markup), and wrapped
    // instead of cut when it runs long.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // It floats over the toolbar; clicks go through to the buttons under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideTimer->setSingleShot(true);
    hideTimer->setInterval(displayMilliseconds);
    connect(hideTimer, &QTimer::timeout, this, &QWidget::hide);
    host->installEventFilter(this);
    hide();
}

void TransientMessageBar::showMessage(const QString& text) {
    setText(text);
    placeAtBottom();
    show();
    raise();
    hideTimer->start();
}

bool TransientMessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        placeAtBottom();
    }
    return QLabel::eventFilter(watched, event);
}

void TransientMessageBar::placeAtBottom() {
    const QWidget* host = parentWidget();
    const int width = std::min(host->width() - 2 * hostMargin, widestBar);
    const int height = std::max(barHeight, heightForWidth(width) + 2 * textMargin);
    setGeometry((host->width() - width) / 2, host->height() - height - hostMargin, width, height);
}
