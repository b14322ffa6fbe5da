// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string_view>

// Colours of the main window as ARGB values, so the rules stay free of any UI toolkit.
using Argb = std::uint32_t;

inline constexpr Argb pageBackgroundColor = 0xFFF5F5F5;
inline constexpr Argb primaryColor = 0xFF607D8B; // blue-grey: title bar, emphasised buttons
inline constexpr Argb accountPanelColor = 0xFF37474F;
inline constexpr Argb selectedAccountTileColor = 0xFF546E7A;
inline constexpr Argb registerHeaderColor = 0xFFB0BEC5;
inline constexpr Argb selectedRowColor = 0xFFB0BEC5;
inline constexpr Argb paymentTextColor = 0xFFF44336; // red
inline constexpr Argb depositTextColor = 0xFF4CAF50; // green
inline constexpr Argb filterLineColor = 0xFF2196F3;  // blue
inline constexpr Argb errorTextColor = 0xFFF44336;   // red
inline constexpr Argb reconciledMarkColor =
    0xFF2E7D32; // dark green: the Clr mark of a reconciled row

// Background of an unselected register row by its number (from 0) and the row colour theme.
// The theme is compared exactly; an unknown theme draws the blue rows.
Argb rowColor(std::string_view rowColorTheme, int rowNumber);

// The header balance: red below zero, green otherwise.
Argb balanceColor(std::int64_t cents);
