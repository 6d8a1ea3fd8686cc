#pragma once

#include <QRectF>
#include <QWidget>

#include <string>
#include <string_view>

class QPainter;

namespace oravel {

// Paints the small flag of a language code into `area` (opaque fills only; a code without a drawing
// is plain grey). "ru" and "zh" have drawings though no such language is offered.
void paintFlag(QPainter& painter, const QRectF& area, std::string_view languageCode);

// The flag of a language row: 32 x 22, corner radius 3, clipped to that outline, with a 1 px border
// of white at 24 %.
class FlagWidget : public QWidget {
    Q_OBJECT
public:
    explicit FlagWidget(std::string languageCode, QWidget* parent = nullptr);
    const std::string& languageCode() const { return code_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string code_;
};

} // namespace oravel
