#include "ui/accessibility.h"

#include "ui/dialog_frame.h"
#include "ui/tab_row.h"
#include "ui/widgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <vector>

namespace oravel {

namespace {

constexpr const char* kModalDialogProperty = "oravelModalDialog";
constexpr const char* kAlertProperty = "oravelAlert";
constexpr const char* kReadingAreaProperty = "oravelReadingArea";

// A dialog or a bottom sheet: the dialog role, modal, named by its title (a sheet without one by
// its first line, its heading).
class ModalDialogAccessible : public QAccessibleWidget {
public:
    explicit ModalDialogAccessible(QWidget* content) : QAccessibleWidget(content, QAccessible::Dialog) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !text.isEmpty())
            return text;
        if (const auto* frame = qobject_cast<const DialogFrame*>(widget());
            frame && !frame->titleText().isEmpty())
            return frame->titleText();
        for (const QLabel* label : widget()->findChildren<QLabel*>())
            if (label->isVisibleTo(widget()) && !label->text().trimmed().isEmpty())
                return withoutZeroWidthSpaces(label->text());
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = true;
        return state;
    }
};

// A notice: an alert, named by its title (or its one line), the message as its description.
class AlertAccessible : public QAccessibleWidget {
public:
    explicit AlertAccessible(QWidget* notice) : QAccessibleWidget(notice, QAccessible::AlertMessage) {}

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
    QStringList spokenLines() const {
        QStringList lines;
        for (const QLabel* label : widget()->findChildren<QLabel*>())
            if (!label->isHidden()) {
                const QString name = label->accessibleName();
                lines << withoutZeroWidthSpaces(name.isEmpty() ? label->text() : name);
            }
        return lines;
    }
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
class LabelledComboAccessible : public QAccessibleWidget {
public:
    explicit LabelledComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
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

// A scrolling area: while Tab stops on it (a text to read and scroll with the arrow keys), a
// document; otherwise a plain container of the controls it holds.
class ReadingAreaAccessible : public QAccessibleWidget {
public:
    explicit ReadingAreaAccessible(QWidget* area) : QAccessibleWidget(area, QAccessible::Client) {}

    QAccessible::Role role() const override {
        return widget()->focusPolicy() & Qt::TabFocus ? QAccessible::Document : QAccessible::Client;
    }
};

enum class KitKind { none, modalDialog, alert, pageTabList, spokenSlider, labelledCombo, readingArea };

KitKind kitKindOf(QWidget* widget) {
    if (widget->property(kModalDialogProperty).toBool())
        return KitKind::modalDialog;
    if (widget->property(kAlertProperty).toBool())
        return KitKind::alert;
    if (widget->property(kReadingAreaProperty).toBool())
        return KitKind::readingArea;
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
    if (dynamic_cast<AlertAccessible*>(iface))
        return KitKind::alert;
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
    case KitKind::alert:
        return new AlertAccessible(widget);
    case KitKind::pageTabList:
        return new PageTabListAccessible(static_cast<TabRow*>(widget));
    case KitKind::spokenSlider:
        return new SpokenSliderAccessible(static_cast<Slider*>(widget));
    case KitKind::readingArea:
        return new ReadingAreaAccessible(widget);
    case KitKind::labelledCombo:
        return new LabelledComboAccessible(static_cast<QComboBox*>(widget));
    case KitKind::none:
        break;
    }
    return nullptr;
}

// Sends the alert event once the notice is on screen: screen readers then read it out.
class AlertAnnouncer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            QAccessibleEvent alert(watched, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
        return false;
    }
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
}

void markAsReadingArea(QWidget* area) {
    area->setProperty(kReadingAreaProperty, true);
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
