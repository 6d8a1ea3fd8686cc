#pragma once

// What the window's announcer last said to assistive technology (announce), or nothing before its
// first announcement.
#include "ui/accessibility.h"

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace oravel::testing {

inline QString announcedIn(const QWidget* context) {
    QWidget* announcer = announcerOf(context);
    return announcer ? QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name) : QString();
}

} // namespace oravel::testing
