// SPDX-License-Identifier: GPL-3.0-or-later
// The header words that name each column.

#include "common/text.h"
#include "import/csv_settings.h"

#include <cctype>
#include <set>
#include <vector>

namespace {

// Lower case, every ASCII character other than a letter or digit a space, spaces collapsed.
std::string normalisedHeader(std::string_view text) {
    std::string normalised;
    for (const char c : asciiLowerCase(text)) {
        const auto byte = static_cast<unsigned char>(c);
        const bool word = byte >= 0x80 || std::isalnum(byte) != 0;
        if (word) {
            normalised += c;
        } else if (!normalised.empty() && normalised.back() != ' ') {
            normalised += ' ';
        }
    }
    if (!normalised.empty() && normalised.back() == ' ') {
        normalised.pop_back();
    }
    return normalised;
}

using Names = std::vector<std::string_view>;

const Names dateNames = {"date",        "posting date",  "posted date",   "transaction date",
                         "trans date",  "booking date",  "value date",    "datum",
                         "buchungstag", "buchungsdatum", "date opération"};
const Names payeeNames = {"payee",        "description", "name",      "beneficiary", "merchant",
                          "counterparty", "payee name",  "empfänger", "libellé",     "libelle"};
const Names amountNames = {"amount", "transaction amount", "betrag", "montant", "value"};
const Names paymentNames = {"payment",    "payments",    "debit",     "debits",
                            "withdrawal", "withdrawals", "money out", "paid out",
                            "outflow",    "soll",        "débit"};
const Names depositNames = {"deposit", "deposits", "credit", "credits", "money in",
                            "paid in", "inflow",   "haben",  "crédit"};
const Names memoNames = {"memo",    "notes",   "note",    "reference",
                         "details", "comment", "purpose", "verwendungszweck"};
const Names checkNumberNames = {"check number",  "check",     "check no", "check num", "cheque",
                                "cheque number", "cheque no", "num",      "number",    "chk"};
const Names categoryNames = {"category", "kategorie", "catégorie"};

} // namespace

CsvColumnMapping guessCsvColumnMapping(const std::vector<std::string>& header) {
    std::vector<std::string> normalised;
    for (const auto& cell : header) {
        normalised.push_back(normalisedHeader(cell));
    }
    std::set<std::size_t> taken;
    const auto find = [&](const Names& names) -> std::optional<std::size_t> {
        for (std::size_t column = 0; column < normalised.size(); ++column) {
            if (taken.contains(column)) {
                continue;
            }
            for (const auto name : names) {
                if (normalised[column] == name) {
                    taken.insert(column);
                    return column;
                }
            }
        }
        return std::nullopt;
    };
    CsvColumnMapping mapping;
    mapping.date = find(dateNames);
    mapping.amount = find(amountNames);
    mapping.payment = find(paymentNames);
    mapping.deposit = find(depositNames);
    mapping.checkNumber = find(checkNumberNames);
    mapping.category = find(categoryNames);
    mapping.memo = find(memoNames);
    mapping.payee = find(payeeNames);
    return mapping;
}
