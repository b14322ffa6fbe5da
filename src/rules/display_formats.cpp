// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/display_formats.h"

#include "models/app_state_keys.h"

#include <algorithm>

namespace {

// The choice whose stored text is `stored`; none for a missing text or one no choice has.
template <typename Choices>
const typename Choices::value_type* choiceStoredAs(const Choices& choices,
                                                   const std::optional<std::string>& stored) {
    if (!stored) {
        return nullptr;
    }
    const auto found = std::find_if(choices.begin(), choices.end(), [&stored](const auto& choice) {
        return choice.stored == *stored;
    });
    // The result points into `choices` itself, so the container passed in must outlive every use
    // of it.
    return found == choices.end() ? nullptr : &*found;
}

// The stored text of the choice whose `member` is `value`.
template <typename Choices, typename Member, typename Value>
std::string storedTextOf(const Choices& choices, Member member, const Value& value) {
    // `member` is a pointer to a data member, which lets one search serve choice types whose value
    // fields have different names and types.
    const auto found = std::find_if(choices.begin(), choices.end(),
                                    [&](const auto& choice) { return choice.*member == value; });
    // A value that no choice offers becomes an empty text, not an error.
    return found == choices.end() ? std::string() : std::string(found->stored);
}

} // namespace

// Fills all five texts, which displayFormatEntries relies on. The decimal mark is a single char,
// so it is wrapped in a one-character view to compare with the text marks of the choices; that
// view points into `formats` and is needed only during the call.
StoredFormats storedFormatsOf(const DisplayFormats& formats) {
    const MoneyFormat& money = formats.money;
    return {.currencySymbol = money.currencySymbol,
            .symbolPlacement = storedTextOf(
                symbolPlacementChoices, &SymbolPlacementChoice::placement, money.symbolPlacement),
            .decimalMark = storedTextOf(decimalMarkChoices, &MarkChoice::mark,
                                        std::string_view(&money.decimalMark, 1)),
            .groupingMark = storedTextOf(groupingMarkChoices, &MarkChoice::mark,
                                         std::string_view(money.groupingMark)),
            .dateStyle = storedTextOf(dateStyleChoices, &DateStyleChoice::style, formats.dates)};
}

DisplayFormats formatsOfStored(const StoredFormats& stored) {
    // Starts from the defaults, and each text below that is recognised replaces just its own part.
    DisplayFormats formats;
    MoneyFormat& money = formats.money;
    // The symbol is free text with no list to match, so a stored empty symbol is kept and only a
    // missing one gives the default.
    money.currencySymbol = stored.currencySymbol.value_or(money.currencySymbol);
    if (const auto* placement = choiceStoredAs(symbolPlacementChoices, stored.symbolPlacement)) {
        money.symbolPlacement = placement->placement;
    }
    if (const auto* mark = choiceStoredAs(decimalMarkChoices, stored.decimalMark)) {
        // The reverse of the one-character view in storedFormatsOf: the format holds a char, so
        // the first character of the choice's mark is taken, which needs that mark not to be
        // empty.
        money.decimalMark = mark->mark.front();
    }
    if (const auto* mark = choiceStoredAs(groupingMarkChoices, stored.groupingMark)) {
        money.groupingMark = std::string(mark->mark);
    }
    if (const auto* style = choiceStoredAs(dateStyleChoices, stored.dateStyle)) {
        formats.dates = style->style;
    }
    return formats;
}

DisplayFormats readDisplayFormats(const AppStateReader& readAppState) {
    DisplayFormats formats =
        formatsOfStored({.currencySymbol = readAppState(AppStateKey::currencySymbol),
                         .symbolPlacement = readAppState(AppStateKey::currencySymbolPlacement),
                         .decimalMark = readAppState(AppStateKey::decimalMark),
                         .groupingMark = readAppState(AppStateKey::groupingMark),
                         .dateStyle = readAppState(AppStateKey::dateStyle)});
    // So far each part was judged alone; this tests them together. On a problem the whole money
    // format goes back to its defaults, symbol included, while the date style read above stays.
    if (moneyFormatProblem(formats.money)) {
        formats.money = MoneyFormat{};
    }
    return formats;
}

std::vector<std::pair<std::string, std::string>>
displayFormatEntries(const DisplayFormats& formats) {
    const StoredFormats stored = storedFormatsOf(formats);
    // Dereferencing without a check holds because storedFormatsOf sets every field, if only to an
    // empty text.
    return {
        {AppStateKey::currencySymbol, *stored.currencySymbol},
        {AppStateKey::currencySymbolPlacement, *stored.symbolPlacement},
        {AppStateKey::decimalMark, *stored.decimalMark},
        {AppStateKey::groupingMark, *stored.groupingMark},
        {AppStateKey::dateStyle, *stored.dateStyle},
    };
}
