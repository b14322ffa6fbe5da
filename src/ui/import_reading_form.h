// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/import_file.h"

#include <QWidget>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;

// How a CSV or QIF file is read, shown as detected (or as kept for files of its shape) and open
// to correction: the encoding, the date format and decimal mark, and for CSV the delimiter, the
// header line and which column holds which value. OFX files describe themselves and show nothing.
class ImportReadingForm : public QWidget {
    Q_OBJECT
public:
    ImportReadingForm(QWidget* parent, std::string bytes, const ImportChoices& offered);

    ImportChoices choices() const;
    // The beginning of the file's text as it is now decoded, enough for its first record (the
    // column names, and the shape CSV settings are kept under). Decoding a whole file of 100,000
    // rows for that held up the window each time.
    std::string decodedFirstLines() const;

private:
    void addCsvFields(QFormLayout* form, const CsvSettings& settings);
    // The column lists follow the delimiter, the header choice and the encoding.
    void refreshColumnNames();
    CsvColumnMapping chosenColumns() const;

    std::string bytes;
    ImportFormat format;
    QComboBox* encoding = nullptr;
    QComboBox* dateOrder = nullptr;
    QComboBox* decimalMark = nullptr;
    QComboBox* delimiter = nullptr;
    QCheckBox* header = nullptr;
    struct ColumnChoice {
        std::optional<std::size_t> CsvColumnMapping::*value;
        QComboBox* combo;
    };
    std::vector<ColumnChoice> columns;
};
