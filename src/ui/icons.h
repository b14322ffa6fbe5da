#pragma once

#include <QColor>
#include <QIcon>

// The program's icons, drawn as vector shapes so they look the same on every platform and need
// no icon theme.
enum class IconShape {
    add,
    edit,
    remove,
    filterOutlined,
    filterFilled,
    settings,
    sync,
    calendar,
    search,
    copy,
    check,
};

QIcon makeIcon(IconShape shape, QColor color);
