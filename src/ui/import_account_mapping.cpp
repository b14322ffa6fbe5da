// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/import_account_mapping.h"

#include "import/file_account_choice.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Lets the user send the accounts found in an import file to existing accounts, to new ones, or
// nowhere. The constructor builds one line of widgets per file account and keeps them in `rows`,
// in file order. A list item carries its kind under this role, next to the account id that
// addItem() stores under Qt::UserRole. showNewAccountFields() and choices() decide by that kind
// and not by the item's text. Edits to a target or a name emit changed(), after which choices()
// gives the current answer.
constexpr int kindRole = Qt::UserRole + 1;

QString headingText(std::size_t count) {
    return QStringLiteral("This file holds %1 accounts. Choose where the rows of each go:")
        .arg(count);
}

} // namespace

ImportAccountMapping::ImportAccountMapping(QWidget* parent,
                                           const std::vector<ImportedAccount>& fileAccounts,
                                           const QString& fileBaseName,
                                           std::vector<Account> userAccounts)
    : QWidget(parent)
    , accounts(std::move(userAccounts)) {
    using Kind = FileAccountTarget::Kind;
    setObjectName(QStringLiteral("importAccountMapping"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(headingText(fileAccounts.size()), this));
    auto* grid = new QGridLayout();
    layout->addLayout(grid);
    const std::string baseName = fileBaseName.toStdString();
    for (std::size_t i = 0; i < fileAccounts.size(); ++i) {
        const auto& fileAccount = fileAccounts[i];
        const QString number = QString::number(i);
        Row row{fileAccountLabel(fileAccount, baseName), new QComboBox(this), new QLineEdit(this),
                new QLineEdit(this)};
        auto* label = new QLabel(toQString(row.label), this);
        label->setObjectName(QStringLiteral("fileAccountLabel") + number);
        // The label holds text taken from the file, which must not be read as markup.
        label->setTextFormat(Qt::PlainText);
        row.target->setObjectName(QStringLiteral("fileAccountTarget") + number);
        for (const auto& account : accounts) {
            row.target->addItem(QString::fromStdString(account.name),
                                QString::fromStdString(account.id));
            // The item just added is the last one, so its index is count() - 1.
            row.target->setItemData(row.target->count() - 1, static_cast<int>(Kind::existing),
                                    kindRole);
        }
        // This item and the next carry a kind but no account id.
        row.target->addItem(QStringLiteral("New account"));
        row.target->setItemData(row.target->count() - 1, static_cast<int>(Kind::newAccount),
                                kindRole);
        row.target->addItem(QStringLiteral("Skip"));
        row.target->setItemData(row.target->count() - 1, static_cast<int>(Kind::skip), kindRole);

        // An existing account is looked up by its id, the other two kinds by their kind, as they
        // have no id.
        const auto first = firstTargetFor(fileAccount, baseName, accounts);
        const int selected = first.kind == Kind::existing
                                 ? row.target->findData(QString::fromStdString(first.accountId))
                                 : row.target->findData(static_cast<int>(first.kind), kindRole);
        // findData() gives -1 when nothing matches; the first item is then chosen. The list has at
        // least the two fixed items.
        row.target->setCurrentIndex(std::max(selected, 0));

        // Name and type are filled in even when the row starts with another target, so they are
        // ready once "New account" is chosen. Hiding the fields does not clear them.
        const auto made = newAccountFor(fileAccount, baseName);
        row.name->setText(toQString(made.name));
        row.name->setObjectName(QStringLiteral("fileAccountName") + number);
        row.name->setPlaceholderText(QStringLiteral("Account name"));
        row.type->setText(toQString(made.accountType));
        row.type->setObjectName(QStringLiteral("fileAccountType") + number);
        row.type->setPlaceholderText(QStringLiteral("Account type"));

        // Hidden fields keep their place, so the lists stay lined up.
        for (auto* field : {row.name, row.type}) {
            auto policy = field->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            field->setSizePolicy(policy);
        }

        const int line = static_cast<int>(i);
        grid->addWidget(label, line, 0);
        grid->addWidget(row.target, line, 1);
        grid->addWidget(row.name, line, 2);
        grid->addWidget(row.type, line, 3);
        // Connected after the first values are set, so building the form emits nothing. The fields
        // are updated before changed() goes out, so listeners find the form in its new state.
        connect(row.target, &QComboBox::currentIndexChanged, this, [this] {
            showNewAccountFields();
            emit changed();
        });
        // A name being typed can turn choices() from none into an answer, so its edits are
        // announced too.
        connect(row.name, &QLineEdit::textChanged, this, &ImportAccountMapping::changed);
        // The copy holds plain pointers; the widgets belong to this form as their parent.
        rows.push_back(row);
    }
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 1);
    // Runs once all rows are in place, to hide the fields that the first targets do not need.
    showNewAccountFields();
}

void ImportAccountMapping::showNewAccountFields() {
    for (const auto& row : rows) {
        const bool makesOne = row.target->currentData(kindRole).toInt() ==
                              static_cast<int>(FileAccountTarget::Kind::newAccount);
        row.name->setVisible(makesOne);
        row.type->setVisible(makesOne);
    }
}

// One rejected new account makes the whole answer none, so a caller gets either a choice for every
// file account or nothing.
std::optional<std::vector<ImportAccountMapping::Choice>> ImportAccountMapping::choices() const {
    using Kind = FileAccountTarget::Kind;
    std::vector<Choice> chosen;
    for (const auto& row : rows) {
        // The target starts as none, and the skip case leaves it so. Skipped accounts are still
        // added, which keeps the positions equal to those in the file.
        Choice choice{.fileAccount = row.label, .target = std::nullopt, .targetName = {}};
        switch (static_cast<Kind>(row.target->currentData(kindRole).toInt())) {
        case Kind::existing:
            choice.target = ImportTarget(row.target->currentData().toString().toStdString());
            choice.targetName = row.target->currentText().toStdString();
            break;
        case Kind::newAccount: {
            // The values returned by the check are passed on, not the text of the fields.
            const auto values =
                acceptedAccountForm(row.name->text().toStdString(), row.type->text().toStdString());
            if (!values) {
                return std::nullopt;
            }
            choice.targetName = values->name;
            choice.target = ImportTarget(*values);
            break;
        }
        case Kind::skip:
            break;
        }
        chosen.push_back(std::move(choice));
    }
    return chosen;
}
