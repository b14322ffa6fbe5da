// SPDX-License-Identifier: GPL-3.0-or-later

// The header words that name each column, and the words of a direction column.

#include "common/text.h"
#include "import/csv_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <vector>

namespace {

// Latin-1 letters (UTF-8 "\xC3" and one byte) without their accents, by the second byte from
// 0x80: "À" to "ÿ". "ß" is "ss"; "×" and "÷" are no letters.
constexpr std::array<std::string_view, 64> unaccented = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  " ", "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  " ", "o", "u", "u", "u", "u", "y", "th", "y"};

// Words that say in which currency a column is, not what it holds: "Betrag (EUR)", "Gutschrift
// in CHF", "Montant en EUR".
constexpr std::array<std::string_view, 14> currencyCodes = {"eur", "usd", "gbp", "chf", "cad",
                                                            "aud", "nzd", "sek", "nok", "dkk",
                                                            "pln", "czk", "huf", "jpy"};

// Takes a currency code off the end, then an "in" or "en" that led up to it: "gutschrift in chf"
// becomes "gutschrift". A code in any other place stays.
void dropCurrency(std::vector<std::string>& words) {
    // The last remaining word is never dropped, so a column headed just "EUR" keeps "eur" as its
    // name.
    if (words.size() > 1 && std::find(currencyCodes.begin(), currencyCodes.end(), words.back()) !=
                                currencyCodes.end()) {
        words.pop_back();
        // The size is tested again after the first removal: "in eur" must stay "in", which is
        // itself a deposit name.
        if (words.size() > 1 && (words.back() == "in" || words.back() == "en")) {
            words.pop_back();
        }
    }
}

// Lower case without accents, words of letters and digits separated by one space; parenthesised
// parts, currency signs and currency codes left out.
std::string normalisedWords(std::string_view text) {
    std::string letters;
    // Depth of open brackets, round and square counted together. Text is kept only at depth 0, so
    // a bracket that is never closed drops the rest of the cell.
    int parentheses = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '(' || byte == '[') {
            ++parentheses;
        } else if ((byte == ')' || byte == ']') && parentheses > 0) {
            // A closing bracket with none open does not get here; it becomes a space below, and
            // the depth never falls under 0.
            --parentheses;
        } else if (parentheses > 0) {
            continue;
        } else if (byte == 0xC3 && at + 1 < text.size() &&
                   static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[at + 1]) < 0xC0) {
            // Steps over the second byte of the letter as well. "ä" is C3 A4, which gives index 36
            // and "a", so "Empfänger" becomes "empfanger"; the spelling "Empfaenger" stays as it
            // is and needs a list entry of its own.
            letters += unaccented[static_cast<unsigned char>(text[++at]) - 0x80];
        } else if (std::isalnum(byte) != 0) {
            letters += static_cast<char>(std::tolower(byte));
        } else {
            // Any other byte separates words, including each byte of a sign such as "€". "Af/Bij"
            // becomes "af bij" and "Libellé de l'opération" becomes "libelle de l operation".
            letters += ' ';
        }
    }
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < letters.size()) {
        const auto start = letters.find_first_not_of(' ', at);
        if (start == std::string::npos) {
            break;
        }
        // The last word has no space after it, so find gives npos, which is cut back to the end of
        // the text.
        const auto end = std::min(letters.find(' ', start), letters.size());
        words.push_back(letters.substr(start, end - start));
        at = end;
    }
    // Has to wait until the words are split and brackets and signs are gone, since only the very
    // last word is tested as a currency code.
    dropCurrency(words);
    std::string joined;
    for (const auto& word : words) {
        joined += (joined.empty() ? "" : " ") + word;
    }
    return joined;
}

using Names = std::vector<std::string_view>;

// Each list in the order of preference: where two columns match, the earlier name wins ("Net"
// before "Gross", the transaction's date before the value date).
const Names dateNames = {"date",
                         "transaction date",
                         "trans date",
                         "txn date",
                         "posting date",
                         "posted date",
                         "booking date",
                         "book date",
                         "date operation",
                         "datum",
                         "buchungstag",
                         "buchungsdatum",
                         "buchung",
                         "transaktionsdatum",
                         "transactiedatum",
                         "boekdatum",
                         "date de l operation",
                         "fecha",
                         "fecha operacion",
                         "fecha de operacion",
                         "value date",
                         "valutadatum",
                         "date de valeur",
                         "fecha valor",
                         "wertstellung",
                         "wertstellungsdatum"};
// Entries in this and the other lists must be written as normalisedWords returns them, in lower
// case, without accents, punctuation or a closing currency code. The comparison is exact, so an
// entry in any other form would never match.
const Names payeeNames = {"payee",
                          "payee name",
                          "name",
                          "beneficiary",
                          "merchant",
                          "merchant name",
                          "counterparty",
                          "counterparty name",
                          "partner name",
                          "recipient",
                          "payee payer",
                          "empfanger",
                          "empfaenger",
                          "auftraggeber empfanger",
                          "auftraggeber empfaenger",
                          "zahlungsempfanger",
                          "beguenstigter zahlungspflichtiger",
                          "begunstigter zahlungspflichtiger",
                          "name zahlungsbeteiligter",
                          "naam",
                          "naam omschrijving",
                          "tegenrekeninghouder",
                          "naam tegenpartij",
                          "tegenpartij",
                          "beneficiaire",
                          "tiers",
                          "nom",
                          "beneficiario",
                          "ordenante beneficiario"};
// Descriptions: the payee where no column names one, else the memo where no column names one.
const Names descriptionNames = {"description",
                                "transaction description",
                                "desc",
                                "details",
                                "transaction details",
                                "original description",
                                "text",
                                "libelle",
                                "libelle operation",
                                "libelle de l operation",
                                "omschrijving",
                                "concepto",
                                "descripcion",
                                "description 1"};
// "Amount (USD)", "Amount USD" and "Amount in USD" all arrive here as "amount", so no entry needs
// a currency. "value" stands last and is used only when no other name of this list is in the
// header.
const Names amountNames = {"amount",  "transaction amount",
                           "net",     "net amount",
                           "gross",   "betrag",
                           "umsatz",  "bedrag",
                           "montant", "importe",
                           "value"};
// Whole headers are compared, not single words: "af" matches a column headed "Af", while "Af/Bij"
// is left to the direction names.
const Names paymentNames = {"payment",    "payments",     "debit",
                            "debits",     "debit amount", "amount debit",
                            "withdrawal", "withdrawals",  "withdrawal amount",
                            "money out",  "paid out",     "outflow",
                            "out",        "soll",         "ausgang",
                            "ausgaben",   "lastschrift",  "belastung",
                            "debet",      "af",           "uitgaven",
                            "cargo",      "cargos",       "retiro",
                            "retiros"};
const Names depositNames = {"deposit",
                            "deposits",
                            "credit",
                            "credits",
                            "credit amount",
                            "amount credit",
                            "deposit amount",
                            "money in",
                            "paid in",
                            "inflow",
                            "in",
                            "haben",
                            "eingang",
                            "einnahmen",
                            "gutschrift",
                            "bij",
                            "inkomsten",
                            "abono",
                            "abonos",
                            "ingreso",
                            "ingresos"};
// Normalising keeps the order of the words, so "D/C" and "C/D" each need their own entry.
const Names directionNames = {"af bij",
                              "bij af",
                              "debit credit",
                              "credit debit",
                              "cr dr",
                              "dr cr",
                              "d c",
                              "c d",
                              "creditdebet",
                              "credit debet",
                              "debet credit",
                              "direction",
                              "soll haben",
                              "s h",
                              "richtung",
                              "sens",
                              "debit credit indicator",
                              "credit debit indicator"};
const Names memoNames = {
    "memo",      "notes",     "note",        "reference",        "payment reference",
    "comment",   "comments",  "purpose",     "verwendungszweck", "mededelingen",
    "remarque",  "remarques", "commentaire", "communication",    "observaciones",
    "referencia"};
// "N° de chèque" arrives as "n de cheque", because the bytes of the degree sign turn into spaces.
const Names checkNumberNames = {"check number", "check",       "check no",      "check num",
                                "checknumber",  "cheque",      "cheque number", "cheque no",
                                "num",          "chk",         "schecknummer",  "numero de cheque",
                                "n de cheque",  "chequenummer"};
// "Catégorie" and "Categorie" share one entry, since accents are gone before the comparison.
const Names categoryNames = {"category", "kategorie", "categorie", "categoria"};

// Words of a direction column, by which way the money went.
const Names moneyOut = {"d",   "dr",         "debit",       "debet",     "af",    "s",      "soll",
                        "out", "withdrawal", "lastschrift", "belastung", "cargo", "debito", "-"};
// No word stands in both direction lists, so the order in which they are searched does not matter.
// A word added to both would count as money out.
const Names moneyIn = {"c",  "cr",      "credit",     "bij",   "h",       "haben",
                       "in", "deposit", "gutschrift", "abono", "credito", "+"};

bool listed(const Names& names, std::string_view word) {
    return std::find(names.begin(), names.end(), word) != names.end();
}

} // namespace

// Gives -1 for money out and 1 for money in: " Débit " is trimmed, becomes "debit" and gives -1. A
// blank cell or an unlisted word gives none, so the caller has to decide what such a row means.
std::optional<int> csvDirectionOf(std::string_view value) {
    const auto trimmedValue = trimmedView(value);
    // A lone sign skips normalisedWords, which would turn it into a space and return an empty text
    // that matches neither list.
    const std::string word = trimmedValue == "-" || trimmedValue == "+"
                                 ? std::string(trimmedValue)
                                 : normalisedWords(trimmedValue);
    if (listed(moneyOut, word)) {
        return -1;
    }
    if (listed(moneyIn, word)) {
        return 1;
    }
    return std::nullopt;
}

// Guesses which column holds which field from the header alone. The cells are normalised once,
// then each field in turn claims the best column still free; descriptions are shared out last, and
// a lone half of a payment and deposit pair is dropped beside an amount. A field without a
// matching column stays none, so an empty header gives a mapping without columns.
CsvColumnMapping guessCsvColumnMapping(const std::vector<std::string>& header) {
    std::vector<std::string> normalised;
    for (const auto& cell : header) {
        // Blank cells are kept too, because a position in this list is the column number that ends
        // up in the mapping.
        normalised.push_back(normalisedWords(cell));
    }
    // Columns already claimed. No column can serve two fields, and a name that stood in two lists
    // would go to the field asked for first.
    std::set<std::size_t> taken;
    const auto find = [&](const Names& names) -> std::optional<std::size_t> {
        // Names are the outer loop, so preference beats position: for "Value Date, Date" the name
        // "date" is tried first and column 1 is chosen, not column 0. Of two columns with the same
        // name, the left one wins.
        for (const auto name : names) {
            for (std::size_t column = 0; column < normalised.size(); ++column) {
                if (!taken.contains(column) && normalised[column] == name) {
                    taken.insert(column);
                    return column;
                }
            }
        }
        return std::nullopt;
    };
    CsvColumnMapping mapping;
    mapping.date = find(dateNames);
    mapping.direction = find(directionNames);
    mapping.payment = find(paymentNames);
    mapping.deposit = find(depositNames);
    mapping.amount = find(amountNames);
    mapping.checkNumber = find(checkNumberNames);
    mapping.category = find(categoryNames);
    mapping.memo = find(memoNames);
    mapping.payee = find(payeeNames);
    // Looked up after payee and memo because its use depends on what they found. "Date,
    // Description, Amount" makes column 1 the payee; "Date, Payee, Description, Amount" makes
    // column 2 the memo. Where both are already mapped, the description goes unused.
    const auto description = find(descriptionNames);
    if (!mapping.payee) {
        mapping.payee = description;
    } else if (!mapping.memo) {
        mapping.memo = description;
    }
    // One of a pair alone ("Credit" beside "Amount" on a card statement) is no split amount.
    if (mapping.amount && (mapping.payment.has_value() != mapping.deposit.has_value())) {
        // With "Date, Amount, Credit" only the deposit is found, so it is cleared and the amount
        // column stands alone. A full pair stays next to an amount, and a single payment or
        // deposit column stays when there is no amount column.
        mapping.payment.reset();
        mapping.deposit.reset();
    }
    return mapping;
}
