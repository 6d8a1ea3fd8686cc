#pragma once

#include "ui/icons.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace oravel {

// A filled text field of the theme: #1D1E33, rounded, a cyan icon in front, a faint border at rest,
// a cyan one while focused and a red one with the message under it after a failed validation. One
// line, or several lines for longer notes.
class TextField : public QWidget {
    Q_OBJECT
public:
    // `lines` above 1 makes a multi-line field that tall.
    explicit TextField(icons::Glyph prefix = 0, int lines = 1, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholderText(const QString& text);
    QString placeholderText() const;

    // What screen readers call the field: the text of the label shown above it (without the
    // asterisk of a field that must be filled in), with `requiredWord` said after it when the field
    // must be filled in. The hint is then said as the field's description. Without a label the
    // field is named by its hint.
    void setLabel(const QString& label, const QString& requiredWord = QString());

    // Without a border line at rest (a search field); a faint line only while it has the focus.
    void setBorderless(bool borderless);

    // The message under the field; nothing clears it.
    void setErrorText(const std::optional<QString>& message);
    std::optional<QString> errorText() const;

    // The editor inside (exactly one of them is set).
    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* textEdit() const { return multi_; }
    QWidget* editor() const;

signals:
    void textChanged(const QString& text);
    void returnPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void describe();

    class FieldBox* box_;
    QString label_;
    QString requiredWord_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* multi_ = nullptr;
    QLabel* error_;
};

} // namespace oravel
