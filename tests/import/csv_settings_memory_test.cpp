// SPDX-License-Identifier: GPL-3.0-or-later
// Settings confirmed for a CSV file shape are offered again for the next file of that shape.

#include "import/csv_settings_memory.h"

#include "store_fixture.h"

namespace {

using CsvSettingsMemoryTest = StoreTest;

TEST_F(CsvSettingsMemoryTest, RemembersSettingsPerShape) {
    const CsvSettings edited{';',
                             DecimalMark::comma,
                             DateOrder::dayMonthYear,
                             true,
                             {.date = 1, .payee = 0, .amount = 3}};
    // The shape is just a key here: the settings are stored under it as they are, without being
    // checked against the names in it.
    rememberCsvSettings("semicolon:payee;date;memo;amount", edited);

    EXPECT_EQ(rememberedCsvSettings("semicolon:payee;date;memo;amount"), edited);
    // The same column names behind another delimiter are another shape, and a shape never stored
    // gives an empty optional.
    EXPECT_EQ(rememberedCsvSettings("comma:payee,date,memo,amount"), std::nullopt);
}

TEST_F(CsvSettingsMemoryTest, TheNextFileOfAShapeIsOfferedTheConfirmedSettings) {
    const std::string january = "Day;Who;Sum\n03.01.2024;Bakery;-4,80\n";
    const std::string february = "Day;Who;Sum\n07.02.2024;Bakery;-5,10\n";
    const std::string otherShape = "Day;Who;Sum;Note\n07.02.2024;Bakery;-5,10;\n";
    // Nothing is remembered for this shape yet, so the offer has to equal plain detection.
    CsvSettings confirmed = csvSettingsToOffer(january);
    EXPECT_EQ(confirmed, detectCsvSettings(january));
    confirmed.columns = {.date = 0, .payee = 1, .amount = 2};
    rememberCsvSettings(csvFileShape(january, confirmed), confirmed);

    EXPECT_EQ(csvSettingsToOffer(february), confirmed);
    // The extra Note column changes the key, so the confirmed settings must not be offered for
    // this file.
    EXPECT_EQ(csvSettingsToOffer(otherShape), detectCsvSettings(otherShape));
}

TEST_F(CsvSettingsMemoryTest, UnreadableStoredSettingsCountAsNone) {
    // Writes broken JSON past the normal way of storing. The key has to keep the prefix that the
    // lookup uses; with another one the lookup would find nothing and the test would pass without
    // reaching the broken text.
    LocalDbService::setAppState("csv_import_settings:comma:a,b", "{\"delimiter\":");
    EXPECT_EQ(rememberedCsvSettings("comma:a,b"), std::nullopt);
}

} // namespace
