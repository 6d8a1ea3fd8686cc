#include "ui/text_field.h"
#include "engine/person.h"

#include "ui/theme.h"
#include "ui/widgets.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStringList>
#include <QVBoxLayout>

namespace oravel {

// The field's box; its border follows focus and error.
class FieldBox : public QWidget {
public:
    explicit FieldBox(QWidget* parent) : QWidget(parent) {}

    void setFocused(bool focused) {
        focused_ = focused;
        update();
    }
    void setError(bool error) {
        error_ = error;
        update();
    }
    void setBorderless(bool borderless) {
        borderless_ = borderless;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        BoxStyle style;
        style.fill = theme::surface;
        style.radius = theme::fieldRadius;
        if (error_) {
            style.border = theme::error;
            style.borderWidth = 2;
        } else if (focused_ && borderless_) {
            // No cyan ring on a borderless field, only a faint line while it has the focus.
            style.border = theme::whiteAt(0.38);
            style.borderWidth = 1;
        } else if (focused_) {
            style.border = theme::accent;
            style.borderWidth = 2;
        } else if (borderless_) {
            style.borderWidth = 0;
        } else {
            style.border = theme::whiteAt(0.1);
            style.borderWidth = 1;
        }
        paintBox(painter, rect(), style);
    }

private:
    bool focused_ = false;
    bool error_ = false;
    bool borderless_ = false;
};

namespace {
QString editorStyle() {
    return QStringLiteral("background: transparent; border: none; padding: 0; color: %1;"
                          " selection-background-color: %2; selection-color: %3;")
        .arg(theme::white.name(), theme::accent.name(), theme::onAccent.name());
}
} // namespace

TextField::TextField(icons::Glyph prefix, int lines, QWidget* parent) : QWidget(parent) {
    auto* column = columnIn(this, 6);

    box_ = new FieldBox(this);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    if (prefix != 0) {
        auto* icon = new IconLabel(prefix, 24, theme::accent, box_);
        row->addWidget(icon, 0, lines > 1 ? Qt::AlignTop : Qt::AlignVCenter);
        if (lines > 1)
            row->setContentsMargins(12, 14, 12, 14);
    }
    const QFont font = theme::font(16);
    if (lines > 1) {
        multi_ = new QPlainTextEdit(box_);
        multi_->setStyleSheet(editorStyle());
        multi_->setFont(font);
        multi_->setFrameShape(QFrame::NoFrame);
        multi_->setTabChangesFocus(true);
        multi_->document()->setDocumentMargin(0);
        const int lineHeight = QFontMetrics(font).lineSpacing();
        multi_->setFixedHeight(lineHeight * lines + 4);
        row->addWidget(multi_, 1);
        connect(multi_, &QPlainTextEdit::textChanged, this,
                [this] { emit textChanged(multi_->toPlainText()); });
        multi_->installEventFilter(this);
    } else {
        line_ = new QLineEdit(box_);
        line_->setStyleSheet(editorStyle());
        line_->setFont(font);
        line_->setFrame(false);
        row->addWidget(line_, 1);
        box_->setFixedHeight(56);
        // A one-line field holds one line: a break or other control character typed or pasted
        // becomes a space where it stands (one for one, so the cursor stays where it was).
        connect(line_, &QLineEdit::textChanged, this, [this](const QString& text) {
            const QString oneLine = QString::fromStdString(singleLineText(text.toStdString()));
            if (oneLine != text) {
                const int cursor = line_->cursorPosition();
                line_->setText(oneLine); // emits textChanged again, with the one line
                line_->setCursorPosition(cursor);
                return;
            }
            emit textChanged(text);
        });
        connect(line_, &QLineEdit::returnPressed, this, &TextField::returnPressed);
        line_->installEventFilter(this);
    }
    setFocusProxy(editor());
    column->addWidget(box_);

    error_ = makeLabel(QString(), {12, theme::regular, theme::error}, this, true);
    error_->setObjectName(QStringLiteral("fieldError"));
    error_->setContentsMargins(12, 0, 12, 0);
    error_->hide();
    column->addWidget(error_);
}

QWidget* TextField::editor() const {
    if (line_)
        return line_;
    return multi_;
}

void TextField::setBorderless(bool borderless) {
    box_->setBorderless(borderless);
}

QString TextField::text() const {
    return line_ ? line_->text() : multi_->toPlainText();
}

void TextField::setText(const QString& text) {
    if (line_)
        line_->setText(text);
    else
        multi_->setPlainText(text);
}

void TextField::setPlaceholderText(const QString& text) {
    if (line_)
        line_->setPlaceholderText(text);
    else
        multi_->setPlaceholderText(text);
    describe();
}

void TextField::setLabel(const QString& label, const QString& requiredWord) {
    label_ = label.trimmed();
    if (label_.endsWith(u'*'))
        label_ = label_.chopped(1).trimmed();
    requiredWord_ = requiredWord;
    describe();
}

void TextField::describe() {
    // Without a label the hint is the field's only visible text, so screen readers name the field
    // by it.
    const QString hint = placeholderText();
    editor()->setAccessibleName(label_.isEmpty() ? hint : label_);
    // The message after a failed validation is read with the name whenever the focus comes to the
    // field, so the error is heard where it is; else whether it must be filled in, and the hint.
    QStringList description;
    if (const std::optional<QString> error = errorText())
        description << *error;
    else {
        if (!label_.isEmpty() && !requiredWord_.isEmpty())
            description << requiredWord_;
        if (!label_.isEmpty() && !hint.isEmpty())
            description << hint;
    }
    editor()->setAccessibleDescription(description.join(QStringLiteral(", ")));
}

QString TextField::placeholderText() const {
    return line_ ? line_->placeholderText() : multi_->placeholderText();
}

void TextField::setErrorText(const std::optional<QString>& message) {
    error_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
    box_->setError(message.has_value());
    describe();
}

std::optional<QString> TextField::errorText() const {
    if (error_->isHidden())
        return std::nullopt;
    return error_->text();
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == line_ && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            // A line edit selects its text when Tab brings the focus, before the focus is told to
            // assistive technology; a screen reader that hears of the caret first takes the field
            // as already focused and says nothing. The text is selected once the focus is told.
            QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(line_, &plain);
            QMetaObject::invokeMethod(
                line_,
                [line = line_] {
                    if (line->hasFocus() && !line->hasSelectedText())
                        line->selectAll();
                },
                Qt::QueuedConnection);
            return true;
        }
    }
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn)
            box_->setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            box_->setFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace oravel
