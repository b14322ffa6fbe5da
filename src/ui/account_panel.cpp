// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/account_panel.h"

#include "rules/money_text.h"
#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Shows the account column as three stacked pages and fills its list through a model and a
// delegate. showAccounts hands the shared account vector, the selected id and the money format to
// the model, whose change signals make the view repaint; the delegate then asks the model for each
// tile's values by role. Clicks leave the panel only as signals. The panel does not move the
// highlight itself: that follows the id given to the next showAccounts call.
constexpr int tileHeight = 60;
// One past the balance role, so the two custom roles cannot collide.
constexpr int selectedRole = AccountPanel::balanceTextRole + 1;

// Paints a tile: the name in white over the balance in dimmed white.
class AccountTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The view paints its tiles with one painter, so the font and pen set here must not leak
        // into the next tile.
        painter->save();
        if (index.data(selectedRole).toBool()) {
            painter->fillRect(option.rect, toQColor(selectedAccountTileColor));
        }
        // A tile 260 wide and 60 high leaves a text area of 228 by 44.
        const QRect text = option.rect.adjusted(16, 8, -16, -8);
        QFont nameFont = option.font;
        nameFont.setPixelSize(15);
        painter->setFont(nameFont);
        painter->setPen(Qt::white);
        // Measured with the same font the name is drawn in; with option.font the cut would come at
        // the wrong width.
        const QString name = QFontMetrics(nameFont).elidedText(
            index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, name);
        QFont balanceFont = option.font;
        balanceFont.setPixelSize(13);
        painter->setFont(balanceFont);
        painter->setPen(QColor(255, 255, 255, 179));
        // Shares the name's rectangle but is aligned to its bottom edge, which puts it under the
        // name. Unlike the name, it is not shortened.
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                          index.data(AccountPanel::balanceTextRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), tileHeight};
    }
};

} // namespace

// The accounts as the panel lists them, shared with the window's loaded list.
class AccountListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setMoneyFormat(const MoneyFormat& next) {
        if (next != money) {
            money = next;
            // Without rows there is no first or last index to report. Only the balance role is
            // named, since the format affects no other value.
            if (rowCount() > 0) {
                emit dataChanged(index(0), index(rowCount() - 1), {AccountPanel::balanceTextRole});
            }
        }
    }

    void setAccounts(std::shared_ptr<const std::vector<Account>> next,
                     const std::optional<std::string>& nextSelectedId) {
        // Compares the pointers, not the accounts: a new vector resets the model even when its
        // contents are equal, while the same vector with another selection only repaints the
        // tiles.
        if (next != accounts) {
            beginResetModel();
            accounts = std::move(next);
            // Changed within the reset, so the view reads the new rows and the new selection
            // together and needs no second signal.
            selectedId = nextSelectedId;
            endResetModel();
        } else if (nextSelectedId != selectedId) {
            selectedId = nextSelectedId;
            emit dataChanged(index(0), index(rowCount() - 1), {selectedRole});
        }
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: a row has no children, and a missing vector counts as empty.
        return parent.isValid() || !accounts ? 0 : static_cast<int>(accounts->size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // This also covers a missing vector, because rowCount is then 0 and the dereference below
        // is not reached.
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const Account& account = (*accounts)[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(account.name);
        case AccountPanel::balanceTextRole:
            return toQString(formatMoney(account.currentBalance, money));
        case selectedRole:
            // An empty optional equals no id, so without a selection no tile is highlighted.
            return selectedId == account.id;
        default:
            return {};
        }
    }

private:
    std::shared_ptr<const std::vector<Account>> accounts;
    std::optional<std::string> selectedId;
    MoneyFormat money;
};

AccountPanel::AccountPanel(QWidget* parent)
    : QWidget(parent)
    , pages(new QStackedWidget(this))
    , errorLabel(new QLabel(this))
    , list(new QListView(this))
    , model(new AccountListModel(this)) {
    setObjectName(QStringLiteral("accountPanel"));
    // Keeps an error text containing angle brackets from being interpreted as rich text.
    errorLabel->setTextFormat(Qt::PlainText);
    setFixedWidth(panelWidth);
    // A child widget does not fill its own background by default, so the Window colour set below
    // would otherwise not show.
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, toQColor(accountPanelColor));
    colors.setColor(QPalette::Base, toQColor(accountPanelColor));
    colors.setColor(QPalette::WindowText, Qt::white);
    setPalette(colors);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);

    auto* busyPage = new QWidget(pages);
    auto* busyLayout = new QVBoxLayout(busyPage);
    busyLayout->addWidget(new BusyIndicator(32, Qt::white, busyPage), 0, Qt::AlignCenter);
    // The order of the addWidget calls matters: this page is index 0, the error label 1 and the
    // list page 2, and showLoading and showAccounts select theirs by number.
    pages->addWidget(busyPage);

    errorLabel->setObjectName(QStringLiteral("accountsErrorLabel"));
    errorLabel->setAlignment(Qt::AlignCenter);
    errorLabel->setWordWrap(true);
    errorLabel->setMargin(16);
    pages->addWidget(errorLabel);

    auto* listPage = new QWidget(pages);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 16, 0, 0);
    listLayout->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Accounts"), listPage);
    heading->setObjectName(QStringLiteral("accountsHeading"));
    makeHeading(heading);
    heading->setContentsMargins(16, 0, 16, 0);
    auto* divider = new QFrame(listPage);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 60);"));
    list->setObjectName(QStringLiteral("accountList"));
    list->setModel(model);
    list->setItemDelegate(new AccountTileDelegate(list));
    list->setFrameShape(QFrame::NoFrame);
    // The view's own selection is off because the highlight comes from the model's selectedRole; a
    // second one could disagree with it.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    // Holds because the delegate's sizeHint gives every row the same height; rows of differing
    // heights would need this removed.
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listLayout->addWidget(heading);
    listLayout->addWidget(divider);
    listLayout->addWidget(list, 1);
    addButton = new QPushButton(makeIcon(IconShape::add, Qt::white), QStringLiteral("Add Account"),
                                listPage);
    addButton->setObjectName(QStringLiteral("addAccountButton"));
    addButton->setFlat(true);
    addButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; text-align: left; padding: 10px 16px; border: none;"
        " border-top: 1px solid rgba(255, 255, 255, 60); }"
        "QPushButton:hover { background-color: rgba(255, 255, 255, 30); }"
        "QPushButton:focus { background-color: rgba(255, 255, 255, 30); }"));
    listLayout->addWidget(addButton);
    firstStartEntries = buildFirstStartEntries(listPage);
    // Has the same stretch as the list. showAccounts shows only one of the two, and that one takes
    // the free height.
    listLayout->addWidget(firstStartEntries, 1);
    pages->addWidget(listPage);

    // The row is also the position in the vector last given to showAccounts, so a receiver must
    // look it up in that same list.
    connect(list, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit accountClicked(index.row()); });
    connect(addButton, &QPushButton::clicked, this, &AccountPanel::addAccountClicked);
}

// The returned widget belongs to the given parent. Its add button raises the same signal as the
// one under the list, so a receiver handles both alike.
QWidget* AccountPanel::buildFirstStartEntries(QWidget* parent) {
    auto* entries = new QWidget(parent);
    entries->setObjectName(QStringLiteral("firstStartEntries"));
    auto* layout = new QVBoxLayout(entries);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(12);
    auto* hint = new QLabel(
        QStringLiteral("No accounts yet. Add one, or import a bank file into a new one."), entries);
    hint->setWordWrap(true);
    auto* add = new QPushButton(QStringLiteral("Add Account"), entries);
    add->setObjectName(QStringLiteral("addFirstAccountButton"));
    makeEmphasised(add);
    auto* import = new QPushButton(QStringLiteral("Import..."), entries);
    import->setObjectName(QStringLiteral("importFirstFileButton"));
    layout->addWidget(hint);
    layout->addWidget(add);
    layout->addWidget(import);
    layout->addStretch();
    connect(add, &QPushButton::clicked, this, &AccountPanel::addAccountClicked);
    connect(import, &QPushButton::clicked, this, &AccountPanel::importClicked);
    return entries;
}

void AccountPanel::showLoading() {
    pages->setCurrentIndex(0);
}

void AccountPanel::showError(const QString& text) {
    errorLabel->setText(text);
    pages->setCurrentWidget(errorLabel);
}

void AccountPanel::showAccounts(std::shared_ptr<const std::vector<Account>> accounts,
                                const std::optional<std::string>& selectedAccountId,
                                const MoneyFormat& money) {
    // Worked out before the vector is moved into the model, as the pointer is null afterwards. A
    // null pointer is treated like an empty list.
    const bool none = !accounts || accounts->empty();
    // Set ahead of the accounts, so that a reset caused by a new list already formats its balances
    // the new way.
    model->setMoneyFormat(money);
    model->setAccounts(std::move(accounts), selectedAccountId);
    list->setVisible(!none);
    addButton->setVisible(!none);
    firstStartEntries->setVisible(none);
    pages->setCurrentIndex(2);
}
