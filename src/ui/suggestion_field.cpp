// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/suggestion_field.h"

#include "rules/transaction_entry.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>

namespace {
constexpr int visibleSuggestions = 8;
}

SuggestionField::SuggestionField(std::vector<std::string> suggestions, QWidget* parent)
    : QLineEdit(parent)
    , suggestions(std::move(suggestions))
    , offered(new QStringListModel(this))
    , completer(new QCompleter(offered, this)) {
    // The completer shows what this field has already filtered, and is attached with setWidget
    // rather than setCompleter: the field's text changes only when an entry is chosen, never
    // while the highlight moves.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setMaxVisibleItems(visibleSuggestions);
    completer->setWidget(this);
    completer->popup()->setObjectName(QStringLiteral("suggestionList"));

    connect(this, &QLineEdit::textEdited, this, &SuggestionField::offerSuggestionsFor);
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            &QLineEdit::setText);
}

QAbstractItemView* SuggestionField::suggestionList() const {
    return completer->popup();
}

void SuggestionField::setSuggestions(std::vector<std::string> entries) {
    suggestions = std::move(entries);
    if (completer->popup()->isVisible()) {
        offerSuggestionsFor(text());
    }
}

void SuggestionField::offerSuggestionsFor(const QString& typed) {
    QStringList texts;
    for (const auto& suggestion : prefixSuggestions(typed.toStdString(), suggestions)) {
        texts.append(QString::fromStdString(suggestion));
    }
    offered->setStringList(texts);
    if (texts.isEmpty()) {
        completer->popup()->hide();
        return;
    }
    completer->complete();
    completer->popup()->setCurrentIndex(completer->completionModel()->index(0, 0));
}
