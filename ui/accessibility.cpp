#include "ui/accessibility.h"

#include "ui/dialog_frame.h"
#include "ui/reading_area.h"
#include "ui/tab_row.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace oravel {

namespace {

constexpr const char* kModalDialogProperty = "oravelModalDialog";
constexpr const char* kAlertProperty = "oravelAlert";
constexpr const char* kNotificationProperty = "oravelNotification";
constexpr const char* kReadingAreaProperty = "oravelReadingArea";
constexpr const char* kDocumentProperty = "oravelDocument";
constexpr const char* kSpokenTextProperty = "oravelSpokenText";
constexpr const char* kAnnouncerName = "announcer";

const QWidget* enclosingModalDialog(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(kModalDialogProperty).toBool())
            return w;
    return nullptr;
}

// The visible labels under `root` in the order they were built, which is the order they are shown
// in, without the break opportunities of a path.
QStringList labelTexts(const QWidget* root, const QLabel* skipped = nullptr, bool outsideDocuments = false) {
    QStringList texts;
    const auto inDocument = [root](const QWidget* w) {
        for (; w && w != root; w = w->parentWidget())
            if (w->property(kDocumentProperty).toBool() || qobject_cast<const ReadingArea*>(w))
                return true;
        return false;
    };
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label == skipped || !label->isVisibleTo(root) || (outsideDocuments && inDocument(label)))
            continue;
        const QString name = label->accessibleName();
        const QString text = withoutZeroWidthSpaces(name.isEmpty() ? label->text() : name).trimmed();
        // A mark between texts (a bullet, a dot) is not read out.
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            texts << text;
    }
    return texts;
}

// The label a dialog or sheet is named by: its frame's title, or, without one, its first line.
const QLabel* nameLabelOf(const QWidget* content) {
    if (const auto* frame = qobject_cast<const DialogFrame*>(content); frame && !frame->titleText().isEmpty())
        return frame->findChild<QLabel*>(QStringLiteral("dialogTitle"));
    for (const QLabel* label : content->findChildren<QLabel*>())
        if (label->isVisibleTo(content) && !label->text().trimmed().isEmpty())
            return label;
    return nullptr;
}

// A dialog or a bottom sheet: the dialog role, modal, named by its title (a sheet without one by
// its first line, its heading).
class ModalDialogAccessible : public QAccessibleWidget {
public:
    explicit ModalDialogAccessible(QWidget* content) : QAccessibleWidget(content, QAccessible::Dialog) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Description && text.isEmpty())
            return dialogText(widget());
        if (t != QAccessible::Name || !text.isEmpty())
            return text;
        if (const auto* frame = qobject_cast<const DialogFrame*>(widget());
            frame && !frame->titleText().isEmpty())
            return frame->titleText();
        if (const QLabel* label = nameLabelOf(widget()))
            return withoutZeroWidthSpaces(label->text());
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = true;
        return state;
    }
};

// A text of a dialog or sheet: a paragraph of its description (dialogText).
class DialogTextAccessible : public QAccessibleWidget {
public:
    explicit DialogTextAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Paragraph) {}

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty())
            return own;
        return withoutZeroWidthSpaces(static_cast<QLabel*>(widget())->text());
    }
};

// A notice: an alert, named by its title (or its one line), the message as its description.
class AlertAccessible : public QAccessibleWidget {
public:
    explicit AlertAccessible(QWidget* notice, QAccessible::Role role = QAccessible::AlertMessage)
        : QAccessibleWidget(notice, role) {}

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        if (!own.isEmpty())
            return own;
        if (t == QAccessible::Name)
            return spokenLines().value(0);
        if (t == QAccessible::Description)
            return spokenLines().mid(1).join(u' ');
        return own;
    }

private:
    // The texts of the notice's labels, top to bottom, as they are read.
    QStringList spokenLines() const { return labelTexts(widget()); }
};

// The window's announcer: a notification named by the text it says.
class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(QWidget* announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification) {}
};

// One tab of a tab row; the row is its parent.
class PageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PageTabAccessible(TabRow* row, int index) : row_(row), index_(index) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    bool isValid() const override { return row_ && index_ < row_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return row_ && row_->window() ? row_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(row_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && row_ ? row_->tabText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!row_ || !row_->isVisible())
            return {};
        const QRect local = row_->tabRect(index_);
        return QRect(row_->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!row_)
            return state;
        state.invisible = !row_->isVisible();
        state.focusable = true;
        state.selectable = true;
        state.selected = row_->currentIndex() == index_;
        state.focused = state.selected && row_->hasFocus();
        return state;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        if (!row_ || (name != pressAction() && name != setFocusAction()))
            return;
        row_->setCurrentIndex(index_);
        row_->setFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TabRow> row_;
    int index_;
};

// A tab row: a page-tab list whose children are its tabs, the focus on the selected one.
class PageTabListAccessible : public QAccessibleWidget {
public:
    explicit PageTabListAccessible(TabRow* row) : QAccessibleWidget(row, QAccessible::PageTabList) {}
    ~PageTabListAccessible() override {
        for (const QAccessible::Id id : tabs_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return row()->count(); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= row()->count())
            return nullptr;
        if (std::size_t(index) >= tabs_.size())
            tabs_.resize(std::size_t(index) + 1, 0);
        QAccessible::Id& id = tabs_[std::size_t(index)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new PageTabAccessible(row(), index));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* tab = child(i); tab->rect().contains(x, y))
                return tab;
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        return row()->hasFocus() ? child(row()->currentIndex()) : nullptr;
    }

private:
    TabRow* row() const { return static_cast<TabRow*>(widget()); }
    mutable std::vector<QAccessible::Id> tabs_;
};

// A slider that speaks its value in the unit the screen shows ("1.5x"), not as its step number.
class SpokenSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpokenSliderAccessible(Slider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return slider()->spokenText(slider()->value());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->spokenValue(slider()->value()); }
    QVariant maximumValue() const override { return slider()->spokenValue(slider()->maximum()); }
    QVariant minimumValue() const override { return slider()->spokenValue(slider()->minimum()); }
    QVariant minimumStepSize() const override {
        return slider()->spokenValue(slider()->minimum() + 1) - slider()->spokenValue(slider()->minimum());
    }
    void setCurrentValue(const QVariant& value) override {
        // The step whose value is nearest to the one asked for.
        const double wanted = value.toDouble();
        int best = slider()->minimum();
        for (int step = slider()->minimum(); step <= slider()->maximum(); ++step)
            if (std::abs(slider()->spokenValue(step) - wanted) <
                std::abs(slider()->spokenValue(best) - wanted))
                best = step;
        slider()->setValue(best);
    }

private:
    Slider* slider() const { return static_cast<Slider*>(widget()); }
};

// A drop-down named by the label beside it (its accessible name), its entry as its value; on Linux
// Qt names a drop-down by its entry. The open list stays its child.
class LabelledComboAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LabelledComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    // Its text is its entry: what screen readers read as its value (without a selection to ask
    // the list for).
    QString text(int startOffset, int endOffset) const override {
        return box()->currentText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->currentText().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        return QString();
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction())
            box()->showPopup();
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// A scrolling area of text: while Tab stops on it, a document to read and scroll with the arrow
// keys. Its text is the lines it shows: a reading area's items, or the labels of any other area, so
// that a screen reader's Say All reads it in order. A reading area lists only its controls as its
// children: its items are read as its lines, and their labels, icons and boxes would be read twice.
class ReadingAreaAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadingAreaAccessible(QAbstractScrollArea* area)
        : QAccessibleWidget(area, QAccessible::Client) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A reading area is always a document: screen readers keep the role they first saw. Another area
    // is one only while it is a stop of Tab.
    QAccessible::Role role() const override {
        return readingArea() || (widget()->focusPolicy() & Qt::TabFocus) ? QAccessible::Document
                                                                         : QAccessible::Client;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = false;
        return state;
    }

    int childCount() const override {
        return readingArea() ? int(controls().size()) : QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        if (!readingArea())
            return QAccessibleWidget::child(index);
        const QList<QWidget*> all = controls();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!readingArea())
            return QAccessibleWidget::indexOfChild(child);
        return child ? int(controls().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!readingArea())
            return QAccessibleWidget::childAt(x, y);
        for (QWidget* control : controls())
            if (QRect(control->mapToGlobal(QPoint(0, 0)), control->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(control);
        return nullptr;
    }

    // No selection: the text is read, not edited or copied.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}

    int cursorPosition() const override {
        const ReadingArea* area = readingArea();
        return area ? area->lineStart(area->currentItem()) : 0;
    }
    void setCursorPosition(int position) override {
        if (ReadingArea* area = readingArea())
            area->setCurrentItem(area->lineAt(position), ReadingArea::Quietly);
    }

    QString text(int startOffset, int endOffset) const override {
        const QString all = wholeText();
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(wholeText().size()); }

    QRect characterRect(int offset) const override {
        const ReadingArea* area = readingArea();
        const QWidget* item = area ? area->item(area->lineAt(offset)) : nullptr;
        return item ? QRect(item->mapToGlobal(QPoint(0, 0)), item->size()) : QRect();
    }
    int offsetAtPoint(const QPoint& point) const override {
        const ReadingArea* area = readingArea();
        if (!area)
            return -1;
        for (int i = 0; i < area->itemCount(); ++i)
            if (const QWidget* item = area->item(i);
                item && QRect(item->mapToGlobal(QPoint(0, 0)), item->size()).contains(point))
                return area->lineStart(i);
        return -1;
    }
    void scrollToSubstring(int startIndex, int) override {
        if (ReadingArea* area = readingArea())
            area->revealItem(area->lineAt(startIndex));
    }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    ReadingArea* readingArea() const { return qobject_cast<ReadingArea*>(widget()); }

    QString wholeText() const {
        if (const ReadingArea* area = readingArea())
            return area->text();
        const QWidget* content = static_cast<QAbstractScrollArea*>(widget())->viewport();
        if (const auto* scroll = qobject_cast<const QScrollArea*>(widget()); scroll && scroll->widget())
            content = scroll->widget();
        return labelTexts(content).join(u'\n');
    }

    // The controls in a reading area, in the order Tab reaches them.
    QList<QWidget*> controls() const {
        QList<QWidget*> found;
        const ReadingArea* area = readingArea();
        if (!area || !area->widget())
            return found;
        for (QWidget* w : area->widget()->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(area->widget()))
                found << w;
        return found;
    }
};

// A stack of pages without a name of its own is only a frame for the page it shows: a filler, which
// screen readers pass over, not a "layered pane" to be read out each time the focus moves into it.
class PageStackAccessible : public QAccessibleWidget {
public:
    explicit PageStackAccessible(QWidget* stack) : QAccessibleWidget(stack, QAccessible::Client) {}
};

enum class KitKind {
    none,
    pageStack,
    modalDialog,
    dialogText,
    alert,
    notification,
    announcer,
    pageTabList,
    spokenSlider,
    labelledCombo,
    readingArea
};

KitKind kitKindOf(QWidget* widget) {
    if (widget->property(kModalDialogProperty).toBool())
        return KitKind::modalDialog;
    if (widget->property(kAlertProperty).toBool())
        return KitKind::alert;
    if (widget->property(kNotificationProperty).toBool())
        return KitKind::notification;
    if (widget->objectName() == QLatin1String(kAnnouncerName) && widget->parentWidget() &&
        widget->parentWidget()->isWindow())
        return KitKind::announcer;
    if (widget->property(kReadingAreaProperty).toBool() || qobject_cast<ReadingArea*>(widget))
        return KitKind::readingArea;
    if (qobject_cast<QLabel*>(widget) && enclosingModalDialog(widget))
        return KitKind::dialogText;
    if (qobject_cast<QStackedWidget*>(widget) && widget->accessibleName().isEmpty())
        return KitKind::pageStack;
    if (qobject_cast<TabRow*>(widget))
        return KitKind::pageTabList;
    if (auto* slider = qobject_cast<Slider*>(widget); slider && slider->hasSpokenValue())
        return KitKind::spokenSlider;
    if (qobject_cast<ComboBox*>(widget) && !widget->accessibleName().isEmpty())
        return KitKind::labelledCombo;
    return KitKind::none;
}

// The kind an existing description was made for.
KitKind kitKindOf(QAccessibleInterface* iface) {
    if (dynamic_cast<ModalDialogAccessible*>(iface))
        return KitKind::modalDialog;
    if (dynamic_cast<DialogTextAccessible*>(iface))
        return KitKind::dialogText;
    if (auto* alert = dynamic_cast<AlertAccessible*>(iface))
        return alert->role() == QAccessible::Notification ? KitKind::notification : KitKind::alert;
    if (dynamic_cast<AnnouncerAccessible*>(iface))
        return KitKind::announcer;
    if (dynamic_cast<PageStackAccessible*>(iface))
        return KitKind::pageStack;
    if (dynamic_cast<ReadingAreaAccessible*>(iface))
        return KitKind::readingArea;
    if (dynamic_cast<PageTabListAccessible*>(iface))
        return KitKind::pageTabList;
    if (dynamic_cast<SpokenSliderAccessible*>(iface))
        return KitKind::spokenSlider;
    if (dynamic_cast<LabelledComboAccessible*>(iface))
        return KitKind::labelledCombo;
    return KitKind::none;
}

QAccessibleInterface* kitAccessible(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Asked once per class up the widget's inheritance; the first answer counts.
    if (!widget || className == QLatin1String("QObject"))
        return nullptr;
    switch (kitKindOf(widget)) {
    case KitKind::modalDialog:
        return new ModalDialogAccessible(widget);
    case KitKind::dialogText:
        return new DialogTextAccessible(static_cast<QLabel*>(widget));
    case KitKind::alert:
        return new AlertAccessible(widget);
    case KitKind::notification:
        return new AlertAccessible(widget, QAccessible::Notification);
    case KitKind::announcer:
        return new AnnouncerAccessible(widget);
    case KitKind::pageStack:
        return new PageStackAccessible(widget);
    case KitKind::pageTabList:
        return new PageTabListAccessible(static_cast<TabRow*>(widget));
    case KitKind::spokenSlider:
        return new SpokenSliderAccessible(static_cast<Slider*>(widget));
    case KitKind::readingArea:
        return new ReadingAreaAccessible(static_cast<QAbstractScrollArea*>(widget));
    case KitKind::labelledCombo:
        return new LabelledComboAccessible(static_cast<QComboBox*>(widget));
    case KitKind::none:
        break;
    }
    return nullptr;
}

// Sends the alert event once the notice is on screen, and has its text announced: screen readers
// that follow the focus read no alert that appears beside it.
class AlertAnnouncer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* notice = static_cast<QWidget*>(watched);
            QAccessibleEvent alert(notice, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
            announce(notice, labelTexts(notice).join(u' '));
        }
        return false;
    }
};

// The notification each announcement is shown as: a point in the window's corner that draws
// nothing and takes no input.
class Announcer : public QWidget {
public:
    explicit Announcer(QWidget* window) : QWidget(window) {
        setObjectName(QLatin1String(kAnnouncerName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        hide();
        // Gone again once it has long been read: a stale text met when exploring the window would
        // only mislead.
        quiet_.setSingleShot(true);
        quiet_.setInterval(kStaysFor);
        QObject::connect(&quiet_, &QTimer::timeout, this, [this] {
            hide();
            setAccessibleName(QString());
        });
    }

    void say(const QString& text) {
        // Shown anew each time: a screen reader reads a notification when it appears.
        hide();
        setAccessibleName(text);
        show();
        lower();
        quiet_.start();
    }

private:
    static constexpr std::chrono::seconds kStaysFor{15};
    QTimer quiet_;
};

} // namespace

void installKitAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(kitAccessible);
        return true;
    }();
    (void)installed;
}

void refreshAccessibleInterface(QWidget* widget) {
    installKitAccessibility();
    // A widget that named itself while it was built may already have its description, made before
    // it was marked; the next look at it then makes the one that fits.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        iface && kitKindOf(iface) != kitKindOf(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void markAsModalDialog(QWidget* content) {
    content->setProperty(kModalDialogProperty, true);
    refreshAccessibleInterface(content);
    // Its texts may have been described already, as labels, while it was built.
    for (QLabel* label : content->findChildren<QLabel*>())
        refreshAccessibleInterface(label);
}

void markAsReadingArea(QWidget* area, ReadingAreaKind kind) {
    area->setProperty(kReadingAreaProperty, true);
    area->setProperty(kDocumentProperty, kind == ReadingAreaKind::document);
    refreshAccessibleInterface(area);
}

bool isMarkedModalDialog(const QWidget* widget) {
    return widget && widget->property(kModalDialogProperty).toBool();
}

void markAsAlert(QWidget* notice) {
    notice->setProperty(kAlertProperty, true);
    refreshAccessibleInterface(notice);
    notice->installEventFilter(new AlertAnnouncer(notice));
}

void markAsNotification(QWidget* notice) {
    notice->setProperty(kNotificationProperty, true);
    refreshAccessibleInterface(notice);
}

void announce(const QWidget* context, const QString& text) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window || text.trimmed().isEmpty())
        return;
    installKitAccessibility();
    auto* announcer = static_cast<Announcer*>(announcerOf(window));
    if (!announcer)
        announcer = new Announcer(window);
    announcer->say(withoutZeroWidthSpaces(text));
}

QWidget* announcerOf(const QWidget* context) {
    const QWidget* window = context ? context->window() : nullptr;
    return window ? window->findChild<QWidget*>(QLatin1String(kAnnouncerName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

QString dialogText(const QWidget* content) {
    // A form's labels name its fields, and are read with each as the focus comes to it.
    for (const QWidget* w : content->findChildren<QWidget*>()) {
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        if ((qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
             qobject_cast<const QLineEdit*>(w) || (button && button->isCheckable())) &&
            (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(content))
            return QString();
    }
    // The text of a document in it is read there.
    return labelTexts(content, nameLabelOf(content), true).join(u'\n');
}

void setSpokenText(QWidget* widget, const QString& text) {
    widget->setProperty(kSpokenTextProperty, text);
}

QString spokenText(const QWidget* widget) {
    return widget ? widget->property(kSpokenTextProperty).toString() : QString();
}

QString withoutTrailingColon(const QString& label) {
    QString text = label.trimmed();
    while (text.endsWith(u':') || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text.trimmed();
}

QString withoutZeroWidthSpaces(const QString& text) {
    QString out = text;
    out.remove(QChar(0x200B));
    return out;
}

} // namespace oravel
