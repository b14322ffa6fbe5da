// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/csv_settings_memory.h"

#include "models/app_state_keys.h"
#include "services/store/local_db_service.h"

namespace {

// Keeps CSV settings in the app state as JSON, one entry per file shape, so that a later file of
// the same shape gets them back.
std::string keyFor(const std::string& shape) {
    return AppStateKey::csvImportSettingsPrefix + shape;
}

} // namespace

std::optional<CsvSettings> rememberedCsvSettings(const std::string& shape) {
    const auto stored = LocalDbService::getAppState(keyFor(shape));
    return stored ? csvSettingsFromJson(*stored) : std::nullopt;
}

void rememberCsvSettings(const std::string& shape, const CsvSettings& settings) {
    LocalDbService::setAppState(keyFor(shape), csvSettingsToJson(settings));
}

CsvSettings csvSettingsToOffer(std::string_view text) {
    const CsvSettings detected = detectCsvSettings(text);
    // The lookup uses the shape under the detected settings, so remembered ones are found only if
    // saved under that same shape.
    return rememberedCsvSettings(csvFileShape(text, detected)).value_or(detected);
}
