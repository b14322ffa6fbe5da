// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The keys of the app_state table, named once for every layer that reads or writes them.
namespace AppStateKey {

inline constexpr const char* userId = "user_id"; // the owner's user name
inline constexpr const char* userEmail = "user_email";
inline constexpr const char* userPassword = "user_password";
inline constexpr const char* accountOwnerUuid = "account_owner_uuid";
inline constexpr const char* userSyncEnabled = "user_sync_enabled";
inline constexpr const char* syncEnabled = "sync_enabled";
// Runs while the window is open, after changes and every few minutes; on unless "false".
inline constexpr const char* automaticSync = "automatic_sync";
inline constexpr const char* requirePasswordOnOpen = "require_password_on_open";
// The salted hash of the window lock's password of a user without an owner; empty: no lock.
inline constexpr const char* localPasswordHash = "local_password_hash";
inline constexpr const char* rowColorTheme = "row_color_theme";
inline constexpr const char* registerFontSize = "register_font_size";
inline constexpr const char* columnWidthPrefix = "column_width_"; // followed by the column title
// How money and dates are written (rules/display_formats.h).
inline constexpr const char* currencySymbol = "currency_symbol";
inline constexpr const char* currencySymbolPlacement = "currency_symbol_placement";
inline constexpr const char* decimalMark = "decimal_mark";
inline constexpr const char* groupingMark = "grouping_mark";
inline constexpr const char* dateStyle = "date_style";
inline constexpr const char* lastSyncTimestamp = "last_sync_timestamp";
// The accounts whose running balances a download moved and are still to be recalculated, with
// the earliest date to recalculate each from (services/store/downloaded_balances.h).
inline constexpr const char* balancesDownloadedFrom = "balances_downloaded_from";
inline constexpr const char* serverBaseUrl = "server_base_url";
// This installation's random id, which its clocks of changes carry, and the newest of those
// clocks it made or saw (services/store/change_clock.h).
inline constexpr const char* deviceId = "device_id";
inline constexpr const char* changeClock = "change_clock";
// Followed by a CSV file's shape: the import settings last confirmed for files of that shape.
inline constexpr const char* csvImportSettingsPrefix = "csv_import_settings:";

} // namespace AppStateKey
