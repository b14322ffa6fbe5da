#include "ui/register_toolbar.h"

#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

const QColor iconColor(0x45, 0x5A, 0x64);
// Buttons with short labels are no narrower than this, so the row looks even.
constexpr int minimumButtonWidth = 56;

// A button never narrower than its label: the window's minimum width follows from the widest
// labels, also when a label grows ("Current (12)"), so at that width every button shows whole.
class ToolbarButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override {
        return QToolButton::sizeHint().expandedTo(QSize(minimumButtonWidth, 0));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QToolButton* makeButton(QWidget* parent, const QString& text, IconShape shape,
                        const QString& objectName) {
    auto* button = new ToolbarButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    button->setIcon(makeIcon(shape, iconColor));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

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
    auto* deleteButton = makeButton(this, QStringLiteral("Delete"), IconShape::remove,
                                    QStringLiteral("deleteButton"));
    currentSearchButton = makeButton(this, QStringLiteral("Current"), IconShape::filterOutlined,
                                     QStringLiteral("currentSearchButton"));
    auto* allSearchButton = makeButton(this, QStringLiteral("All"), IconShape::filterOutlined,
                                       QStringLiteral("allSearchButton"));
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
    syncButton->setMinimumSize(syncButton->sizeHint());
    syncSpinner = new BusyIndicator(18, toQColor(primaryColor), syncButton);
    syncSpinner->hide();
    // Laid out inside the button, so it stays centred whatever size the button takes later.
    auto* spinnerPlace = new QHBoxLayout(syncButton);
    spinnerPlace->setContentsMargins(0, 0, 0, 0);
    spinnerPlace->addWidget(syncSpinner, 0, Qt::AlignCenter);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addStretch();
    for (auto* button :
         {newButton, editButton, deleteButton, currentSearchButton, allSearchButton, importButton,
          exportButton, reportsButton, printButton, settingsButton, syncButton}) {
        layout->addWidget(button);
        layout->addStretch();
    }

    connect(newButton, &QToolButton::clicked, this, &RegisterToolbar::newClicked);
    connect(editButton, &QToolButton::clicked, this, &RegisterToolbar::editClicked);
    connect(deleteButton, &QToolButton::clicked, this, &RegisterToolbar::deleteClicked);
    connect(currentSearchButton, &QToolButton::clicked, this,
            &RegisterToolbar::currentSearchClicked);
    connect(allSearchButton, &QToolButton::clicked, this, &RegisterToolbar::allSearchClicked);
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

void RegisterToolbar::setExportEnabled(bool enabled) {
    exportButton->setEnabled(enabled);
}

void RegisterToolbar::setPrintEnabled(bool enabled) {
    printButton->setEnabled(enabled);
}

void RegisterToolbar::setCurrentSearch(const QString& label, bool filterActive, bool enabled) {
    currentSearchButton->setText(label);
    currentSearchButton->setIcon(filterActive ? filledFilterIcon : outlinedFilterIcon);
    currentSearchButton->setEnabled(enabled);
}

void RegisterToolbar::setSyncing(bool syncing) {
    syncButton->setEnabled(!syncing);
    syncButton->setText(syncing ? QString() : QStringLiteral("Sync"));
    syncButton->setIcon(syncing ? QIcon() : syncIcon);
    syncSpinner->setVisible(syncing);
}
