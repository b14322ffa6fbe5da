// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/settings_dialog.h"

#include "rules/calendar_date.h"
#include "rules/display_settings.h"
#include "rules/money_text.h"
#include "rules/register_texts.h"
#include "rules/settings_form.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/icons.h"
#include "ui/password_field.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shows the stored settings in a scrolling page and lets the caller read back what the user chose.
// The constructor fills the widgets from Content, and Save is passed on as saveRequested, after
// which the caller reads the chosen... accessors and can report a failure through showSaveError.
// Font size and column weights take another path: they are signalled at every slider step, without
// waiting for Save. The owner buttons close the dialog as rejected and leave a follow-up behind.
// Which password controls exist depends on the owner record, so the accessors test for null.
constexpr int contentWidth = 360;
constexpr int weightTitleWidth = 80;
// What the dialog needs around its scrolling content: margins, heading and buttons.
constexpr int chromeHeight = 160;
const QColor iconColor(0x37, 0x47, 0x4F);

// The button is returned unconnected, so that the caller can first enable or disable it and then
// attach its action.
QPushButton* addActionButton(QWidget* page, QVBoxLayout* layout, IconShape icon,
                             const QString& text, const QString& objectName) {
    auto* button = new QPushButton(makeIcon(icon, iconColor), text, page);
    button->setObjectName(objectName);
    // Keeps Enter in a text field from pressing one of these buttons, which would close the dialog
    // and lose the entries.
    button->setAutoDefault(false);
    button->setIconSize(QSize(20, 20));
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 12px; }"));
    layout->addWidget(button);
    return button;
}

QLabel* addHeading(QWidget* page, QVBoxLayout* layout, const QString& text) {
    auto* heading = new QLabel(text, page);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addSpacing(8);
    layout->addWidget(heading);
    return heading;
}

QSlider* makeSlider(QWidget* page, int minimum, int maximum, int position,
                    const QString& objectName) {
    auto* slider = new QSlider(Qt::Horizontal, page);
    slider->setObjectName(objectName);
    // The range has to come before the value: a slider starts with 0 to 99 and forces any value
    // into its present range. The value is set before callers connect valueChanged, so opening the
    // dialog reports no change.
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setValue(position);
    return slider;
}

QLabel* makeValueLabel(QWidget* page, const QString& text, const QString& objectName) {
    auto* label = new QLabel(text, page);
    label->setObjectName(objectName);
    label->setFixedWidth(36); // a dragged column's weight has decimals: "12.35"
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A list of choices with the stored text of each as its data, the stored one chosen.
template <typename Choices>
QComboBox* makeChoiceList(QWidget* page, const QString& objectName, const Choices& choices,
                          const std::optional<std::string>& stored) {
    auto* list = new QComboBox(page);
    list->setObjectName(objectName);
    for (const auto& choice : choices) {
        list->addItem(toQString(choice.label), toQString(choice.stored));
        // If the stored text is missing or matches no choice, the first entry stays current,
        // because a combo box selects the first item added to it.
        if (choice.stored == stored) {
            list->setCurrentIndex(list->count() - 1);
        }
    }
    return list;
}

// Reads the entry's data, not its label, so the wording shown to the user can change without
// touching what is stored.
std::string storedChoice(const QComboBox* list) {
    return list->currentData().toString().toStdString();
}

// A column without a stored weight counts as having the minimum, which puts its slider at the left
// end.
double weightOf(const ColumnWidthWeights& weights, std::string_view title) {
    const auto entry = std::find_if(weights.begin(), weights.end(),
                                    [title](const auto& pair) { return pair.first == title; });
    return entry == weights.end() ? minimumColumnWeight : entry->second;
}

} // namespace

// Takes copies of the row colour theme and the password requirement, since both may have to be
// returned unchanged: the theme when no listed entry is picked, the requirement when its switch is
// not shown.
SettingsDialog::SettingsDialog(QWidget* parent, const Content& content)
    : QDialog(parent)
    , rowColorTheme(content.rowColorTheme)
    , storedRequirePassword(content.requirePassword) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* heading = new QLabel(QStringLiteral("Settings"), this);
    makeHeading(heading);
    layout->addWidget(heading);

    // The content is as tall as it needs and scrolls only when the window is too low to show
    // all of it; room for the scroll bar is kept beside it so that it never covers a control.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("settingsScrollArea"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* page = buildContent(content);
    // The page was made without a parent; the scroll area takes ownership of it here.
    scroller->setWidget(page);
    scroller->setWidgetResizable(true);
    // The width is fixed at the content plus the style's scroll bar plus a gap of 8: with a bar 16
    // wide that makes 360 + 16 + 8 = 384. The horizontal bar can therefore stay switched off.
    scroller->setFixedWidth(contentWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    const int contentHeight = page->sizeHint().height();
    const int roomInWindow = parent ? parent->height() - chromeHeight : contentHeight;
    // The smaller of what the content needs and what the parent leaves, but with at least 160
    // counted as room. For content 900 high, a parent of 700 leaves 540 and the minimum is 540; a
    // parent of 250 leaves 90, raised to 160. Content of only 120 gets 120. Without a parent the
    // whole content counts as fitting.
    scroller->setMinimumHeight(std::min(contentHeight, std::max(roomInWindow, 160)));
    layout->addWidget(scroller, 1);

    saveError = new QLabel(this);
    saveError->setObjectName(QStringLiteral("settingsSaveError"));
    // The message comes from the caller and is shown literally, not read as markup.
    saveError->setTextFormat(Qt::PlainText);
    saveError->setWordWrap(true);
    saveError->setStyleSheet(QStringLiteral("color: #F44336;"));
    // A hidden widget takes no room in the layout, so the gap appears only once showSaveError has
    // a text to show.
    saveError->hide();
    layout->addWidget(saveError);

    const auto buttons = addCancelAndConfirm(this, layout, QStringLiteral("Save"), true, false);
    connect(buttons.confirm, &QPushButton::clicked, this, &SettingsDialog::saveRequested);
}

// Returns a page without a parent; the caller must hand it to an owner. All controls the accessors
// read are created from here, so the constructor has to call this before anyone can ask for a
// choice.
QWidget* SettingsDialog::buildContent(const Content& content) {
    auto* page = new QWidget();
    page->setFixedWidth(contentWidth);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    addOwnerSection(page, layout, content);

    auto* divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    addDisplaySection(page, layout, content);
    return page;
}

void SettingsDialog::addOwnerSection(QWidget* page, QVBoxLayout* layout, const Content& content) {
    // The rules for what an owner may do live in ownerSection; this function only turns its flags
    // into widgets.
    const OwnerSection owner =
        ownerSection(content.currentUserInfo, content.onlineAccountAvailable);

    auto* manageAccounts =
        addActionButton(page, layout, IconShape::account, QStringLiteral("Manage Accounts"),
                        QStringLiteral("manageAccountsButton"));
    addHeading(page, layout, QStringLiteral("Account Owner"));
    auto* currentUser = new QLabel(toQString(owner.currentUserLine), page);
    currentUser->setObjectName(QStringLiteral("settingsCurrentUserLabel"));
    currentUser->setTextFormat(Qt::PlainText);
    currentUser->setWordWrap(true);
    layout->addWidget(currentUser);
    if (owner.showsStatusNote) {
        auto* note = new QLabel(QStringLiteral("Online account status unavailable"), page);
        note->setObjectName(QStringLiteral("onlineStatusNote"));
        note->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
        layout->addWidget(note);
    }
    auto* modifyOwner = addActionButton(page, layout, IconShape::personSettings,
                                        QStringLiteral("Modify Current Account Owner"),
                                        QStringLiteral("modifyOwnerButton"));
    // Changing the owner and resetting the password follow the same flag. Managing accounts and
    // switching to another owner stay available whatever it says.
    modifyOwner->setEnabled(owner.ownerActionsEnabled);
    auto* switchOwner = addActionButton(page, layout, IconShape::switchAccount,
                                        QStringLiteral("Switch to Existing Account Owner"),
                                        QStringLiteral("switchOwnerButton"));
    auto* forgotPassword = addActionButton(page, layout, IconShape::lockReset,
                                           QStringLiteral("Forgot / Reset Password"),
                                           QStringLiteral("forgotPasswordButton"));
    forgotPassword->setEnabled(owner.ownerActionsEnabled);
    // Exactly one of the two password switches is made, and the pointer to the other stays null.
    // chosenRequirePassword and chosenLocalLock tell the cases apart by that.
    if (owner.showsRequirePassword) {
        requirePasswordSwitch =
            new QCheckBox(QStringLiteral("Require password to open ") + toQString(appTitle), page);
        requirePasswordSwitch->setObjectName(QStringLiteral("requirePasswordSwitch"));
        requirePasswordSwitch->setChecked(content.requirePassword);
        layout->addWidget(requirePasswordSwitch);
    } else {
        addLocalLockSection(page, layout, content);
    }

    // Each button only records what is to follow and closes; the action itself is left to whoever
    // opened the dialog.
    connect(manageAccounts, &QPushButton::clicked, this,
            [this] { closeFor(FollowUp::manageAccounts); });
    connect(modifyOwner, &QPushButton::clicked, this, [this] { closeFor(FollowUp::modifyOwner); });
    connect(switchOwner, &QPushButton::clicked, this, [this] { closeFor(FollowUp::switchOwner); });
    connect(forgotPassword, &QPushButton::clicked, this,
            [this] { closeFor(FollowUp::forgotPassword); });
}

// Without an owner the password is one only this computer knows; the fields show while the
// switch is on.
void SettingsDialog::addLocalLockSection(QWidget* page, QVBoxLayout* layout,
                                         const Content& content) {
    localLockSwitch =
        new QCheckBox(QStringLiteral("Require password to open ") + toQString(appTitle), page);
    localLockSwitch->setObjectName(QStringLiteral("localPasswordSwitch"));
    localLockSwitch->setChecked(content.localPasswordStored);
    layout->addWidget(localLockSwitch);
    auto* fields = new QWidget(page);
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(22, 0, 0, 0);
    // The note depends on whether a password was stored when the dialog opened, not on the switch,
    // so it does not change when the switch is turned.
    auto* note = new QLabel(content.localPasswordStored
                                ? QStringLiteral("Leave both empty to keep the present password.")
                                : QStringLiteral("Kept on this computer only: nobody can reset "
                                                 "it, so choose one you will remember."),
                            fields);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    localPasswordField = new PasswordField(QStringLiteral("Password"), fields);
    localPasswordField->setObjectName(QStringLiteral("localPasswordField"));
    localPasswordRepeatField = new PasswordField(QStringLiteral("Password again"), fields);
    localPasswordRepeatField->setObjectName(QStringLiteral("localPasswordRepeatField"));
    fieldsLayout->addWidget(note);
    fieldsLayout->addWidget(localPasswordField);
    fieldsLayout->addWidget(localPasswordRepeatField);
    // toggled fires only on a change, so the first visibility has to be set by hand. Hiding the
    // fields does not empty them: a text typed before switching off is still returned by
    // chosenLocalLock, next to switchedOn being false.
    fields->setVisible(localLockSwitch->isChecked());
    layout->addWidget(fields);
    connect(localLockSwitch, &QCheckBox::toggled, fields, &QWidget::setVisible);
}

void SettingsDialog::addDisplaySection(QWidget* page, QVBoxLayout* layout, const Content& content) {
    syncSwitch = new QCheckBox(QStringLiteral("Enable Sync"), page);
    syncSwitch->setObjectName(QStringLiteral("syncEnabledSwitch"));
    syncSwitch->setChecked(content.syncEnabled);
    layout->addWidget(syncSwitch);
    auto* syncNote = new QLabel(QStringLiteral("Allow startup and manual synchronization"), page);
    syncNote->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px; margin-left: 22px;"));
    layout->addWidget(syncNote);
    automaticSyncSwitch = new QCheckBox(QStringLiteral("Sync automatically"), page);
    automaticSyncSwitch->setObjectName(QStringLiteral("automaticSyncSwitch"));
    automaticSyncSwitch->setChecked(content.automaticSync);
    layout->addWidget(automaticSyncSwitch);
    auto* automaticNote =
        new QLabel(QStringLiteral("After each change and every few minutes"), page);
    automaticNote->setStyleSheet(
        QStringLiteral("color: #757575; font-size: 12px; margin-left: 22px;"));
    layout->addWidget(automaticNote);
    // Only runs that "Enable Sync" allows can be automatic.
    automaticSyncSwitch->setEnabled(syncSwitch->isChecked());
    // Only the enabled state follows. The tick of the automatic switch is kept, so turning sync
    // off and on again restores the earlier choice.
    connect(syncSwitch, &QCheckBox::toggled, automaticSyncSwitch, &QWidget::setEnabled);

    addHeading(page, layout, QStringLiteral("Server address"));
    serverAddressField = new QLineEdit(toQString(content.serverBaseUrl), page);
    serverAddressField->setObjectName(QStringLiteral("serverAddressField"));
    // The default address is only a placeholder: it shows while the field is empty and is not part
    // of its text, so an untouched empty field is returned as empty.
    serverAddressField->setPlaceholderText(QStringLiteral(KORROWIN_DEFAULT_SERVER_BASE_URL));
    serverAddressField->setToolTip(
        QStringLiteral("The https:// address of your own server; empty for the default"));
    layout->addWidget(serverAddressField);

    addHeading(page, layout, QStringLiteral("Register row color"));
    auto* themes = new QComboBox(page);
    themes->setObjectName(QStringLiteral("rowColorThemeList"));
    for (const auto& choice : rowColorThemeChoices) {
        themes->addItem(toQString(choice.label), toQString(choice.value));
    }
    // A stored theme that is none of the five shows no entry and is kept unless one is chosen.
    const auto themeIndex = rowColorThemeIndex(content.rowColorTheme);
    // Index -1 leaves the list without a current entry, where 0 would make the first theme look
    // like the stored one.
    themes->setCurrentIndex(themeIndex ? static_cast<int>(*themeIndex) : -1);
    layout->addWidget(themes);
    // activated comes only from the user's own choice, not from setCurrentIndex above, so merely
    // opening the dialog cannot overwrite a stored theme that is not in the list.
    connect(themes, &QComboBox::activated, this, [this, themes](int index) {
        rowColorTheme = themes->itemData(index).toString().toStdString();
    });

    addFormatSection(page, layout, content.formats);

    auto* fontLabel =
        addHeading(page, layout, toQString(registerFontSizeLabel(content.registerFontSize)));
    fontLabel->setObjectName(QStringLiteral("registerFontSizeLabel"));
    // The slider and the number beside it use this position, while the heading above is made from
    // the stored size itself. From the first move on, both texts show the slider's value.
    const int fontPosition =
        sliderPosition(content.registerFontSize, minimumRegisterFontSize, maximumRegisterFontSize);
    auto* fontRow = new QHBoxLayout();
    auto* fontSlider = makeSlider(page, minimumRegisterFontSize, maximumRegisterFontSize,
                                  fontPosition, QStringLiteral("registerFontSizeSlider"));
    auto* fontValue = makeValueLabel(page, QString::number(fontPosition),
                                     QStringLiteral("registerFontSizeValue"));
    fontRow->addWidget(fontSlider, 1);
    fontRow->addWidget(fontValue);
    layout->addLayout(fontRow);
    // Slider tracking is on by default, so this runs at every step of a drag and the listener can
    // follow the size live. It is connected after the slider has its value, so the stored size is
    // not reported as a change.
    connect(fontSlider, &QSlider::valueChanged, this, [this, fontLabel, fontValue](int size) {
        fontLabel->setText(toQString(registerFontSizeLabel(size)));
        fontValue->setText(QString::number(size));
        emit registerFontSizeChanged(size);
    });

    addHeading(page, layout, QStringLiteral("Column Widths"));
    for (const std::string_view title : adjustableWeightColumns) {
        const QString columnTitle = toQString(title);
        // The weight may have decimals, while a slider holds whole numbers only. The label
        // therefore starts with the exact weight, and the slider with the position found for it.
        const double weight = weightOf(content.columnWidthWeights, title);
        auto* row = new QHBoxLayout();
        auto* titleLabel = new QLabel(columnTitle, page);
        titleLabel->setFixedWidth(weightTitleWidth);
        auto* slider = makeSlider(page, minimumColumnWeight, maximumColumnWeight,
                                  sliderPosition(weight, minimumColumnWeight, maximumColumnWeight),
                                  QStringLiteral("columnWeightSlider") + columnTitle);
        auto* value = makeValueLabel(page, toQString(columnWeightText(weight)),
                                     QStringLiteral("columnWeightValue") + columnTitle);
        row->addWidget(titleLabel);
        row->addWidget(slider, 1);
        row->addWidget(value);
        layout->addLayout(row);
        // Only a moved slider replaces the weight: a stored 12.35 stays as it is until then, and a
        // move to 13 shows "13" and reports 13. The title and the label are captured by copy
        // because the loop's variables are gone by the time the signal comes.
        connect(slider, &QSlider::valueChanged, this, [this, columnTitle, value](int newWeight) {
            value->setText(QString::number(newWeight));
            emit columnWeightChanged(columnTitle, newWeight);
        });
    }
}

void SettingsDialog::addFormatSection(QWidget* page, QVBoxLayout* layout,
                                      const DisplayFormats& formats) {
    addHeading(page, layout, QStringLiteral("Money and dates"));
    // The lists are matched by stored text, so the formats are first turned back into the texts
    // they would be saved as. chosenFormats goes the opposite way through formatsOfStored.
    const StoredFormats stored = storedFormatsOf(formats);
    currencySymbolField = new QLineEdit(toQString(stored.currencySymbol.value_or("")), page);
    currencySymbolField->setObjectName(QStringLiteral("currencySymbolField"));
    currencySymbolField->setPlaceholderText(QStringLiteral("No symbol"));
    symbolPlacementList = makeChoiceList(page, QStringLiteral("symbolPlacementList"),
                                         symbolPlacementChoices, stored.symbolPlacement);
    decimalMarkList = makeChoiceList(page, QStringLiteral("decimalMarkList"), decimalMarkChoices,
                                     stored.decimalMark);
    groupingMarkList = makeChoiceList(page, QStringLiteral("groupingMarkList"), groupingMarkChoices,
                                      stored.groupingMark);
    dateStyleList =
        makeChoiceList(page, QStringLiteral("dateStyleList"), dateStyleChoices, stored.dateStyle);

    auto* fields = new QFormLayout();
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addRow(QStringLiteral("Currency symbol"), currencySymbolField);
    fields->addRow(QStringLiteral("Symbol"), symbolPlacementList);
    fields->addRow(QStringLiteral("Decimal mark"), decimalMarkList);
    fields->addRow(QStringLiteral("Thousands"), groupingMarkList);
    fields->addRow(QStringLiteral("Dates"), dateStyleList);
    layout->addLayout(fields);
    formatExample = new QLabel(page);
    formatExample->setObjectName(QStringLiteral("formatExampleLabel"));
    formatExample->setTextFormat(Qt::PlainText);
    formatExample->setWordWrap(true);
    layout->addWidget(formatExample);
    // Called once by hand, as nothing has changed yet to trigger it. It reads the symbol field and
    // all four lists through chosenFormats, so it may run only after these and the example label
    // exist; the signals are connected after that.
    showFormatExample();

    connect(currencySymbolField, &QLineEdit::textChanged, this, &SettingsDialog::showFormatExample);
    // All four lists and the symbol field lead to the same function, since a change in one can
    // make a combination with the others valid or invalid.
    for (auto* list : {symbolPlacementList, decimalMarkList, groupingMarkList, dateStyleList}) {
        connect(list, &QComboBox::currentIndexChanged, this, &SettingsDialog::showFormatExample);
    }
}

// Shows either a sample in the chosen formats or the reason why they do not work together. It goes
// through chosenFormats, so the sample and the value the caller reads cannot differ.
void SettingsDialog::showFormatExample() {
    const DisplayFormats formats = chosenFormats();
    const auto problem = moneyFormatProblem(formats.money);
    // The amount is negative and has nine digits, so that the minus sign and the thousands mark
    // can be seen in the sample. The date is today's.
    formatExample->setText(
        problem ? toQString(*problem)
                : QStringLiteral("Example: ") + toQString(formatMoney(-123456789, formats.money)) +
                      QStringLiteral(", ") +
                      toQString(displayedDate(formatIsoDate(localToday()), formats.dates)));
    // Set on each run, for both outcomes, so that the red of a problem goes away when the next
    // choice resolves it.
    formatExample->setStyleSheet(problem ? QStringLiteral("color: #F44336;")
                                         : QStringLiteral("color: #757575;"));
}

// Blanks around the symbol are dropped, so a field holding only blanks means no symbol. The result
// is built even when moneyFormatProblem would object to it; that check is made only for the
// example.
DisplayFormats SettingsDialog::chosenFormats() const {
    return formatsOfStored({.currencySymbol = currencySymbolField->text().trimmed().toStdString(),
                            .symbolPlacement = storedChoice(symbolPlacementList),
                            .decimalMark = storedChoice(decimalMarkList),
                            .groupingMark = storedChoice(groupingMarkList),
                            .dateStyle = storedChoice(dateStyleList)});
}

bool SettingsDialog::chosenSyncEnabled() const {
    return syncSwitch->isChecked();
}

// Returns the tick even while the switch is disabled, so it can be true with sync turned off. The
// caller has to combine it with chosenSyncEnabled.
bool SettingsDialog::chosenAutomaticSync() const {
    return automaticSyncSwitch->isChecked();
}

bool SettingsDialog::chosenRequirePassword() const {
    // Hidden without an owner record: the choice stays as it was read.
    return requirePasswordSwitch ? requirePasswordSwitch->isChecked() : storedRequirePassword;
}

std::optional<LocalLockEntries> SettingsDialog::chosenLocalLock() const {
    // No local switch means that the owner's password switch was shown instead. None therefore
    // says "not offered here", which differs from an entry with switchedOn false.
    if (!localLockSwitch) {
        return std::nullopt;
    }
    // Both passwords go out exactly as typed, blanks included, and are not compared here. Two
    // empty texts are a possible result, which the note beside the fields describes as keeping the
    // present password.
    return LocalLockEntries{.switchedOn = localLockSwitch->isChecked(),
                            .password = localPasswordField->text().toStdString(),
                            .repeated = localPasswordRepeatField->text().toStdString()};
}

std::string SettingsDialog::chosenServerAddress() const {
    // Blanks picked up when pasting are removed. An empty result stands for the default server, as
    // the field's tooltip says, and nothing here checks the form of the address.
    return serverAddressField->text().trimmed().toStdString();
}

// The dialog stays open with all entries in place. The text remains until the next call replaces
// it, as nothing here hides it again.
void SettingsDialog::showSaveError(const QString& text) {
    saveError->setText(text);
    saveError->show();
}

void SettingsDialog::closeFor(FollowUp followUp) {
    // Set before reject(), which emits its signals at once: a listener that reacts to the closing
    // must already find the follow-up. Since Cancel rejects as well, the caller needs this value
    // to tell the two apart.
    chosenFollowUp = followUp;
    reject();
}
