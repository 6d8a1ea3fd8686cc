#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace oravel {

// What assistive tools are told about the kit's own widgets, beyond what Qt describes by itself:
// dialogs and bottom sheets are modal dialogs, notices are alerts, a tab row is a list of page tabs
// with one entry per tab, and a slider can speak its value in the unit the screen shows. Installed
// once, by the first widget that needs it.
void installKitAccessibility();

// Makes assistive tools see `widget` as the kit describes it now (after its kind was marked or its
// spoken value set).
void refreshAccessibleInterface(QWidget* widget);

// Marks `content` as what a dialog or bottom sheet shows: a modal dialog, named by its title.
void markAsModalDialog(QWidget* content);
bool isMarkedModalDialog(const QWidget* widget);

// Marks a scroll area of text as a document to read.
void markAsReadingArea(QWidget* area);

// Marks `notice` as an alert, read out by screen readers as soon as it is shown.
void markAsAlert(QWidget* notice);

// A name read aloud without the trailing colon its label shows ("Default Zoom:" names a slider
// "Default Zoom").
QString withoutTrailingColon(const QString& label);

// The text a path carries on screen may hold invisible break opportunities; what is read aloud
// does not.
QString withoutZeroWidthSpaces(const QString& text);

} // namespace oravel
