// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/register_toolbar.h"

#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

namespace {

// Builds a row of icon buttons that show their labels under the icons only while all the labels
// fit. Clicks go straight out as the toolbar's own signals, and the owner steers the buttons back
// through the setters. One measuring function serves both the buttons' size hints and the check
// whether the labels fit, so the two agree on what a labelled button needs. That check must run
// again after anything that changes the toolbar's width, a button's text or which buttons are
// shown.
const QColor iconColor(0x45, 0x5A, 0x64);
// Buttons with short labels are no narrower than this, so the row looks even.
constexpr int minimumButtonWidth = 56;

// The size Qt gives a tool button in `style`: its icon, with its label under it (a space either
// side) unless the style is icon only; labelled buttons are at least minimumButtonWidth wide.
QSize buttonSize(const QToolButton& button, Qt::ToolButtonStyle style) {
    QStyleOptionToolButton option;
    option.initFrom(&button);
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    option.text = button.text();
    // The style asked for, not the one the button has now, so a button showing only its icon can
    // still be measured with its label.
    option.toolButtonStyle = style;
    QSize content = button.iconSize();
    if (style == Qt::ToolButtonIconOnly) {
        return button.style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, &button);
    }
    const QFontMetrics metrics = button.fontMetrics();
    // With this flag an ampersand that marks a mnemonic is not counted in the label's width.
    const QSize label = metrics.size(Qt::TextShowMnemonic, button.text());
    // With a 24 pixel icon, a 30 pixel label and 4 pixel spaces the width is max(24, 30 + 8) = 38.
    // The height is the icon, a gap of 4 and the label's height.
    content = QSize(
        std::max(content.width(), label.width() + 2 * metrics.horizontalAdvance(QLatin1Char(' '))),
        content.height() + 4 + label.height());
    // The minimum is applied after the style has added its own margins, so it holds for the
    // finished button; the height of 0 leaves the height as the style gave it.
    return button.style()
        ->sizeFromContents(QStyle::CT_ToolButton, &option, content, &button)
        .expandedTo(QSize(minimumButtonWidth, 0));
}

// A button that prefers its label's width but can shrink to its icon; the toolbar hides the
// labels while they do not all fit.
class ToolbarButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override { return buttonSize(*this, toolButtonStyle()); }
    // Only the width gives way to the icon. The height stays that of the current style, so a
    // layout short of width doesn't squeeze a labelled button vertically.
    QSize minimumSizeHint() const override {
        return {buttonSize(*this, Qt::ToolButtonIconOnly).width(), sizeHint().height()};
    }
};

// The button belongs to `parent`. The text is also its tooltip, which still names the button while
// the labels are hidden.
QToolButton* makeButton(QWidget* parent, const QString& text, IconShape shape,
                        const QString& objectName) {
    auto* button = new ToolbarButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(makeIcon(shape, iconColor));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A tool button's width is fixed at its size hint unless told otherwise.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setAutoRaise(true);
    // Reached with the Tab key, but a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

// The three icons kept as members are those swapped later, when a filter becomes active or a sync
// ends. The buttons are children of the toolbar and are deleted with it.
RegisterToolbar::RegisterToolbar(QWidget* parent)
    : QWidget(parent)
    , outlinedFilterIcon(makeIcon(IconShape::filterOutlined, iconColor))
    , filledFilterIcon(makeIcon(IconShape::filterFilled, iconColor))
    , syncIcon(makeIcon(IconShape::sync, iconColor)) {
    setObjectName(QStringLiteral("registerToolbar"));
    setFixedHeight(70);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::white);
    setPalette(colors);

    auto* newButton =
        makeButton(this, QStringLiteral("New"), IconShape::add, QStringLiteral("newButton"));
    editButton =
        makeButton(this, QStringLiteral("Edit"), IconShape::edit, QStringLiteral("editButton"));
    deleteButton = makeButton(this, QStringLiteral("Delete"), IconShape::remove,
                              QStringLiteral("deleteButton"));
    currentSearchButton = makeButton(this, QStringLiteral("Current"), IconShape::filterOutlined,
                                     QStringLiteral("currentSearchButton"));
    auto* allSearchButton = makeButton(this, QStringLiteral("All"), IconShape::filterOutlined,
                                       QStringLiteral("allSearchButton"));
    reconcileButton = makeButton(this, QStringLiteral("Reconcile"), IconShape::reconcile,
                                 QStringLiteral("reconcileButton"));
    auto* settingsButton = makeButton(this, QStringLiteral("Settings"), IconShape::settings,
                                      QStringLiteral("settingsButton"));
    auto* importButton = makeButton(this, QStringLiteral("Import"), IconShape::fileImport,
                                    QStringLiteral("importButton"));
    exportButton = makeButton(this, QStringLiteral("Export..."), IconShape::fileExport,
                              QStringLiteral("exportButton"));
    auto* reportsButton = makeButton(this, QStringLiteral("Reports"), IconShape::chart,
                                     QStringLiteral("reportsButton"));
    printButton = makeButton(this, QStringLiteral("Print..."), IconShape::print,
                             QStringLiteral("printButton"));
    syncButton =
        makeButton(this, QStringLiteral("Sync"), IconShape::sync, QStringLiteral("syncButton"));
    // Measured while the button still has its text and icon. Both are cleared during a sync, and
    // this minimum keeps the button from shrinking then.
    syncButton->setMinimumSize(syncButton->sizeHint());
    syncSpinner = new BusyIndicator(18, toQColor(primaryColor), syncButton);
    syncSpinner->hide();
    // Laid out inside the button, so it stays centred whatever size the button takes later.
    auto* spinnerPlace = new QHBoxLayout(syncButton);
    spinnerPlace->setContentsMargins(0, 0, 0, 0);
    spinnerPlace->addWidget(syncSpinner, 0, Qt::AlignCenter);

    // The window is never narrower than the account panel and these buttons showing only their
    // icons: about 36 pixels for each button, so that with the twelve here the narrowest window
    // still takes the narrow form of the transaction dialog.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addStretch();
    // This order is the order on screen, from left to right. A button left out would be neither
    // laid out nor counted when the labels are fitted.
    buttons = {newButton,       editButton,      deleteButton,   currentSearchButton,
               allSearchButton, reconcileButton, importButton,   exportButton,
               reportsButton,   printButton,     settingsButton, syncButton};
    // Together with the stretch before the first button, these spread the spare width evenly
    // between the buttons and at both ends.
    for (auto* button : buttons) {
        layout->addWidget(button);
        layout->addStretch();
    }

    connect(newButton, &QToolButton::clicked, this, &RegisterToolbar::newClicked);
    connect(editButton, &QToolButton::clicked, this, &RegisterToolbar::editClicked);
    connect(deleteButton, &QToolButton::clicked, this, &RegisterToolbar::deleteClicked);
    connect(currentSearchButton, &QToolButton::clicked, this,
            &RegisterToolbar::currentSearchClicked);
    connect(allSearchButton, &QToolButton::clicked, this, &RegisterToolbar::allSearchClicked);
    connect(reconcileButton, &QToolButton::clicked, this, &RegisterToolbar::reconcileClicked);
    connect(settingsButton, &QToolButton::clicked, this, &RegisterToolbar::settingsClicked);
    connect(syncButton, &QToolButton::clicked, this, &RegisterToolbar::syncClicked);
    connect(importButton, &QToolButton::clicked, this, &RegisterToolbar::importClicked);
    connect(exportButton, &QToolButton::clicked, this, &RegisterToolbar::exportClicked);
    connect(reportsButton, &QToolButton::clicked, this, &RegisterToolbar::reportsClicked);
    connect(printButton, &QToolButton::clicked, this, &RegisterToolbar::printClicked);
}

void RegisterToolbar::setEditEnabled(bool enabled) {
    editButton->setEnabled(enabled);
}

void RegisterToolbar::setDeleteEnabled(bool enabled) {
    deleteButton->setEnabled(enabled);
}

void RegisterToolbar::setExportEnabled(bool enabled) {
    exportButton->setEnabled(enabled);
}

void RegisterToolbar::setReconcileEnabled(bool enabled) {
    reconcileButton->setEnabled(enabled);
}

void RegisterToolbar::setPrintEnabled(bool enabled) {
    printButton->setEnabled(enabled);
}

// Fitting from here can't set off further resizes through the height, which is fixed, and the
// choice of style depends on the width alone.
void RegisterToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitLabels();
}

// Either all buttons show labels or none does. The needed width is always the labelled one,
// whatever is shown now, so the result doesn't flip back and forth as the buttons change size.
void RegisterToolbar::fitLabels() {
    int labelledWidth = 0;
    for (const auto* button : buttons) {
        // A hidden button needs no room, so hiding Sync can bring back the labels of the others.
        labelledWidth +=
            button->isHidden() ? 0 : buttonSize(*button, Qt::ToolButtonTextUnderIcon).width();
    }
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // An exact fit keeps the labels. Twelve buttons of 56 need 672, and with margins of 8 on each
    // side a toolbar 688 wide shows labels while one 687 wide shows only icons.
    const bool labelled = width() - margins.left() - margins.right() >= labelledWidth;
    for (auto* button : buttons) {
        button->setToolButtonStyle(labelled ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    }
}

// The label replaces the text and the tooltip together, so both say the same when only icons are
// shown. A longer label may no longer fit, hence the new fitting without a resize.
void RegisterToolbar::setCurrentSearch(const QString& label, bool filterActive, bool enabled) {
    currentSearchButton->setText(label);
    currentSearchButton->setToolTip(label);
    currentSearchButton->setIcon(filterActive ? filledFilterIcon : outlinedFilterIcon);
    currentSearchButton->setEnabled(enabled);
    fitLabels();
}

void RegisterToolbar::setSyncShown(bool shown) {
    // Equal values mean a change is due: hidden and to be shown (true, true), or showing and to be
    // hidden (false, false). Otherwise nothing is laid out again.
    if (syncButton->isHidden() == shown) {
        syncButton->setVisible(shown);
        fitLabels();
    }
}

// While syncing, the button is disabled, so it sends no further clicks, and its text and icon make
// way for the spinner in its middle. The tooltip is left as it was. Ending the sync restores the
// text and the kept icon.
void RegisterToolbar::setSyncing(bool syncing) {
    syncButton->setEnabled(!syncing);
    syncButton->setText(syncing ? QString() : QStringLiteral("Sync"));
    syncButton->setIcon(syncing ? QIcon() : syncIcon);
    syncSpinner->setVisible(syncing);
    fitLabels();
}
