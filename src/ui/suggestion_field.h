// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLineEdit>
#include <string>
#include <vector>

class QAbstractItemView;
class QCompleter;
class QStringListModel;

// A text field that offers earlier entries while the user types: every entry that starts with
// the trimmed text, ignoring case, in the order of the list. The first offer starts highlighted;
// the arrow keys move the highlight, and Enter or a click puts the highlighted entry into the
// field. Only typing opens the list, so a chosen entry does not offer itself again.
class SuggestionField : public QLineEdit {
    Q_OBJECT
public:
    SuggestionField(std::vector<std::string> suggestions, QWidget* parent);

    // The list under the field; visible while it offers something.
    QAbstractItemView* suggestionList() const;
    // Offers these entries from now on (the list open under the field shows them at once).
    void setSuggestions(std::vector<std::string> entries);

private:
    void offerSuggestionsFor(const QString& typed);

    std::vector<std::string> suggestions;
    QStringListModel* offered;
    QCompleter* completer;
};
