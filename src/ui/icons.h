// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QIcon>

// The program's icons, drawn as vector shapes so they look the same on every platform and need
// no icon theme.
enum class IconShape {
    add,
    subtract,
    calendar,
    edit,
    remove,
    filterOutlined,
    filterFilled,
    settings,
    sync,
    visibility,
    visibilityOff,
    lock,
    lockOpen,
    lockReset,
    account,
    personSettings,
    switchAccount,
    search,
    copy,
    check,
    fileImport,
    fileExport,
    reconcile,
    chart,
    print,
};

QIcon makeIcon(IconShape shape, QColor color);
