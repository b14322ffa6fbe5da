// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/csv_records.h"
#include "import/import_file.h"

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class DateOrderQuestion;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QTableWidget;

// How a CSV or QIF file is read, shown as detected (or as kept for files of its shape) and open
// to correction: the encoding, the date format and decimal mark, and for CSV the delimiter, the
// first lines of the file as a table, where the table starts (its header row, past any lines of
// account details) and which column holds which value. OFX files describe themselves and show
// nothing. When every date of the file reads both day first and month first, the order is asked
// for and the form is not complete until it is answered.
class ImportReadingForm : public QWidget {
    Q_OBJECT
public:
    ImportReadingForm(QWidget* parent, std::string bytes, const ImportChoices& offered,
                      bool dateOrderAmbiguous);

    ImportChoices choices() const;
    bool isComplete() const;
    // The beginning of the file's text as it is now decoded, enough for its first records (the
    // lines shown, the column names, and the shape CSV settings are kept under). Decoding a whole
    // file of 100,000 rows for that held up the window each time.
    std::string decodedFirstLines() const;
    // The form of the settings, whose label column the wizard lines up with its own.
    QFormLayout* settingsForm() const { return form; }

signals:
    // Any choice changed, or the date order question was answered.
    void changed();

private:
    void addCsvFields(const CsvSettings& settings);
    void addColumnChoices(const CsvColumnMapping& mapping);
    // The records shown and the column lists follow the delimiter and the encoding.
    void readFirstRecords();
    // The column lists and the table's column titles follow the start row and the header choice.
    void refreshColumnNames();
    void showStartRow();
    void chooseStartRow(int row);
    void selectColumns(const CsvColumnMapping& mapping);
    CsvColumnMapping chosenColumns() const;
    const CsvRecord* startRecord() const;

    std::string bytes;
    ImportFormat format;
    QFormLayout* form = nullptr;
    DateOrderQuestion* question = nullptr;
    QComboBox* encoding = nullptr;
    QComboBox* dateOrder = nullptr;
    QComboBox* decimalMark = nullptr;
    QComboBox* delimiter = nullptr;
    QCheckBox* header = nullptr;
    QTableWidget* lines = nullptr;
    std::vector<CsvRecord> firstRecords;
    int startLine = 1;
    struct ColumnChoice {
        QString label;
        std::optional<std::size_t> CsvColumnMapping::*value;
        QComboBox* combo;
    };
    std::vector<ColumnChoice> columns;
};
