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

// Marks a scroll area of text as a document to read: while it is a stop of Tab (an `area`), or
// always (a `document`, whose text its dialog leaves to it).
enum class ReadingAreaKind { area, document };
void markAsReadingArea(QWidget* area, ReadingAreaKind kind = ReadingAreaKind::area);

// Marks `notice` as an alert: a notice that waits for an answer (its action). Screen readers do not
// read an alert that is shown without the focus, so its text is also announced (announce) when it
// appears.
void markAsAlert(QWidget* notice);

// Marks `notice` as a notification, read out by screen readers as soon as it is shown, wherever the
// focus is.
void markAsNotification(QWidget* notice);

// Has screen readers say `text` now, without moving the focus: a status that changed, the outcome of
// an action. Each window has one announcer, a notification that is shown anew with every text; an
// announcement made while another is still being read cuts it short.
void announce(const QWidget* context, const QString& text);
// The announcer of `context`'s window, or nullptr before its first announcement.
QWidget* announcerOf(const QWidget* context);

// What a dialog or sheet shows beside its title and its controls, in reading order: its
// description, which screen readers read when it opens. Its texts are paragraphs of it, not labels,
// so that a screen reader does not pick some of them out by itself (counting words between spaces,
// which Japanese does not have). A form (a dialog with fields, drop-downs, sliders or switches) has
// none: its labels name its fields and are read with each.
QString dialogText(const QWidget* content);

// The text a screen reader reads for a part of a screen that is read as a whole (a result card, a
// tile): set by whoever builds it; empty when none was set.
void setSpokenText(QWidget* widget, const QString& text);
QString spokenText(const QWidget* widget);

// A name read aloud without the trailing colon its label shows ("Default Zoom:" names a slider
// "Default Zoom").
QString withoutTrailingColon(const QString& label);

// The text a path carries on screen may hold invisible break opportunities; what is read aloud
// does not.
QString withoutZeroWidthSpaces(const QString& text);

} // namespace oravel
