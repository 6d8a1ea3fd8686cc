#include "reports/pdf_layout.h"

#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <numeric>

namespace oravel::pdf {

QFont Context::font(const TextStyle& style) const {
    QFont font;
    font.setFamilies(families_);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    // Outlines measured without hinting, so what is laid out is what the PDF shows at any zoom.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Latin text without shaping: no ligatures, so the PDF's text searches and copies as typed.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    return font;
}

std::optional<std::pair<BlockPtr, BlockPtr>> Block::split(const Context&, double, double) const {
    return std::nullopt;
}

namespace {

// ---------------------------------------------------------------------------------------------
class TextBlock : public Block {
public:
    TextBlock(QString text, TextStyle style, Align align)
        : text_(std::move(text).replace(u'\n', QChar::LineSeparator)), style_(std::move(style)),
          align_(align) {}

    double preferredWidth(const Context& context, double maxWidth) const override {
        const Lines& lines = layout(context, maxWidth);
        double widest = 0;
        for (int i = 0; i < lines.layout->lineCount(); ++i)
            widest = std::max(widest, lines.layout->lineAt(i).naturalTextWidth());
        return std::min(maxWidth, widest);
    }

    double height(const Context& context, double width) const override {
        return layout(context, width).height;
    }

    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        const Lines& lines = layout(context, width);
        painter.setPen(style_.color);
        for (int i = 0; i < lines.layout->lineCount(); ++i) {
            const QTextLine line = lines.layout->lineAt(i);
            double dx = 0;
            if (align_ == Align::end)
                dx = width - line.naturalTextWidth();
            else if (align_ == Align::center)
                dx = (width - line.naturalTextWidth()) / 2;
            line.draw(&painter, origin + QPointF(std::max(0.0, dx), 0));
        }
    }

    std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context, double width,
                                                       double available) const override {
        const Lines& lines = layout(context, width);
        int fitting = 0;
        for (int i = 0; i < lines.layout->lineCount(); ++i) {
            const QTextLine line = lines.layout->lineAt(i);
            if (line.y() + line.height() > available)
                break;
            fitting = i + 1;
        }
        if (fitting == 0 || fitting >= lines.layout->lineCount())
            return std::nullopt;
        const QTextLine last = lines.layout->lineAt(fitting - 1);
        const int cut = last.textStart() + last.textLength();
        QString head = text_.left(cut);
        QString tail = text_.mid(cut);
        while (!head.isEmpty() && (head.back().isSpace() || head.back() == QChar::LineSeparator))
            head.chop(1);
        while (!tail.isEmpty() && (tail.front().isSpace() || tail.front() == QChar::LineSeparator))
            tail.remove(0, 1);
        return std::make_pair(std::make_shared<TextBlock>(head, style_, align_),
                              std::make_shared<TextBlock>(tail, style_, align_));
    }

private:
    struct Lines {
        std::shared_ptr<QTextLayout> layout;
        double height = 0;
    };

    const Lines& layout(const Context& context, double width) const {
        const auto found = cache_.find(width);
        if (found != cache_.end())
            return found->second;
        Lines lines;
        lines.layout = std::make_shared<QTextLayout>(text_, context.font(style_), context.device());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        lines.layout->setTextOption(option);
        lines.layout->beginLayout();
        double y = 0;
        for (QTextLine line = lines.layout->createLine(); line.isValid(); line = lines.layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        lines.layout->endLayout();
        lines.height = y;
        return cache_.emplace(width, std::move(lines)).first->second;
    }

    QString text_;
    TextStyle style_;
    Align align_;
    mutable std::map<double, Lines> cache_; // by width: a block is measured and painted at few widths
};

// ---------------------------------------------------------------------------------------------
class GapBlock : public Block {
public:
    GapBlock(double height, double width) : height_(height), width_(width) {}

    double preferredWidth(const Context&, double maxWidth) const override {
        return std::min(width_, maxWidth);
    }
    double height(const Context&, double) const override { return height_; }
    void paint(const Context&, QPainter&, QPointF, double) const override {}
    bool isGap() const override { return true; }

private:
    double height_;
    double width_;
};

// ---------------------------------------------------------------------------------------------
class ColumnBlock : public Block {
public:
    ColumnBlock(std::vector<BlockPtr> children, CrossAlign align)
        : children_(std::move(children)), align_(align) {}

    double preferredWidth(const Context& context, double maxWidth) const override {
        double widest = 0;
        for (const BlockPtr& child : children_)
            widest = std::max(widest, child->preferredWidth(context, maxWidth));
        return widest;
    }

    double height(const Context& context, double width) const override {
        double total = 0;
        for (const BlockPtr& child : children_)
            total += child->height(context, childWidth(context, *child, width));
        return total;
    }

    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        double y = 0;
        for (const BlockPtr& child : children_) {
            const double w = childWidth(context, *child, width);
            double x = 0;
            if (align_ == CrossAlign::center)
                x = (width - w) / 2;
            else if (align_ == CrossAlign::end)
                x = width - w;
            child->paint(context, painter, origin + QPointF(x, y), w);
            y += child->height(context, w);
        }
    }

    std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context, double width,
                                                       double available) const override {
        std::vector<BlockPtr> head;
        std::vector<BlockPtr> tail;
        double used = 0;
        std::size_t i = 0;
        for (; i < children_.size(); ++i) {
            const BlockPtr& child = children_[i];
            const double w = childWidth(context, *child, width);
            const double h = child->height(context, w);
            if (used + h <= available) {
                head.push_back(child);
                used += h;
                continue;
            }
            if (auto parts = child->split(context, w, available - used)) {
                head.push_back(parts->first);
                tail.push_back(parts->second);
                ++i;
            }
            break;
        }
        if (i >= children_.size() && tail.empty())
            return std::nullopt; // everything fits
        tail.insert(tail.end(), children_.begin() + static_cast<std::ptrdiff_t>(i), children_.end());
        while (!head.empty() && head.back()->isGap())
            head.pop_back();
        while (!tail.empty() && tail.front()->isGap())
            tail.erase(tail.begin());
        // A heading alone at the foot of a page says nothing: the first child stays with the next.
        const bool onlyFirst = head.size() == 1 && head.front() == children_.front();
        if (head.empty() || tail.empty() || onlyFirst)
            return std::nullopt;
        return std::make_pair(std::make_shared<ColumnBlock>(std::move(head), align_),
                              std::make_shared<ColumnBlock>(std::move(tail), align_));
    }

private:
    double childWidth(const Context& context, const Block& child, double width) const {
        return align_ == CrossAlign::stretch ? width : child.preferredWidth(context, width);
    }

    std::vector<BlockPtr> children_;
    CrossAlign align_;
};

// ---------------------------------------------------------------------------------------------
class RowBlock : public Block {
public:
    RowBlock(std::vector<RowChild> children, Spacing spacing, Align vertical)
        : children_(std::move(children)), spacing_(spacing), vertical_(vertical) {}

    double preferredWidth(const Context& context, double maxWidth) const override {
        for (const RowChild& child : children_)
            if (child.flex > 0 || spacing_ != Spacing::start)
                return maxWidth;
        double total = 0;
        for (const RowChild& child : children_)
            total += child.block->preferredWidth(context, maxWidth);
        return std::min(total, maxWidth);
    }

    double height(const Context& context, double width) const override {
        const Placement placement = place(context, width);
        double tallest = 0;
        for (std::size_t i = 0; i < children_.size(); ++i)
            tallest = std::max(tallest, children_[i].block->height(context, placement.widths[i]));
        return tallest;
    }

    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        const Placement placement = place(context, width);
        const double rowHeight = height(context, width);
        for (std::size_t i = 0; i < children_.size(); ++i) {
            const double w = placement.widths[i];
            const double h = children_[i].block->height(context, w);
            double y = 0;
            if (vertical_ == Align::center)
                y = (rowHeight - h) / 2;
            else if (vertical_ == Align::end)
                y = rowHeight - h;
            children_[i].block->paint(context, painter, origin + QPointF(placement.xs[i], y), w);
        }
    }

private:
    struct Placement {
        std::vector<double> widths;
        std::vector<double> xs;
    };

    Placement place(const Context& context, double width) const {
        const std::size_t n = children_.size();
        Placement placement{std::vector<double>(n, 0), std::vector<double>(n, 0)};
        double fixed = 0;
        double flexTotal = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (children_[i].flex > 0) {
                flexTotal += children_[i].flex;
                continue;
            }
            placement.widths[i] = children_[i].block->preferredWidth(context, width);
            fixed += placement.widths[i];
        }
        if (fixed > width && fixed > 0) {
            // Too wide together: every fixed child gives up the same share, and its text wraps.
            for (std::size_t i = 0; i < n; ++i)
                if (children_[i].flex <= 0)
                    placement.widths[i] *= width / fixed;
            fixed = width;
        }
        const double left = std::max(0.0, width - fixed);
        double free = left;
        if (flexTotal > 0) {
            for (std::size_t i = 0; i < n; ++i)
                if (children_[i].flex > 0)
                    placement.widths[i] = left * children_[i].flex / flexTotal;
            free = 0;
        }
        double x = 0;
        double between = 0;
        switch (spacing_) {
        case Spacing::start:
            break;
        case Spacing::end:
            x = free;
            break;
        case Spacing::between:
            between = n > 1 ? free / static_cast<double>(n - 1) : 0;
            break;
        case Spacing::around:
            between = n > 0 ? free / static_cast<double>(n) : 0;
            x = between / 2;
            break;
        case Spacing::evenly:
            between = free / static_cast<double>(n + 1);
            x = between;
            break;
        }
        for (std::size_t i = 0; i < n; ++i) {
            placement.xs[i] = x;
            x += placement.widths[i] + between;
        }
        return placement;
    }

    std::vector<RowChild> children_;
    Spacing spacing_;
    Align vertical_;
};

// ---------------------------------------------------------------------------------------------
class BoxBlock : public Block {
public:
    BoxBlock(BlockPtr child, BoxStyle style) : child_(std::move(child)), style_(style) {}

    double preferredWidth(const Context& context, double maxWidth) const override {
        if (!style_.shrink)
            return maxWidth;
        return std::min(maxWidth, child_->preferredWidth(context, maxWidth - 2 * hpad()) + 2 * hpad());
    }

    double height(const Context& context, double width) const override {
        return child_->height(context, innerWidth(context, width)) + 2 * style_.padding;
    }

    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        const double h = height(context, width);
        const double inset = style_.border ? style_.borderWidth / 2 : 0;
        const QRectF frame(origin.x() + inset, origin.y() + inset, width - 2 * inset, h - 2 * inset);
        QPainterPath path;
        path.addRoundedRect(frame, style_.radius, style_.radius);
        if (style_.fill)
            painter.fillPath(path, *style_.fill);
        if (style_.border) {
            QPen pen(*style_.border, style_.borderWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.strokePath(path, pen);
        }
        child_->paint(context, painter, origin + QPointF(hpad(), style_.padding), innerWidth(context, width));
    }

    std::optional<std::pair<BlockPtr, BlockPtr>> split(const Context& context, double width,
                                                       double available) const override {
        const double inner = available - 2 * style_.padding;
        if (inner <= 0)
            return std::nullopt;
        auto parts = child_->split(context, innerWidth(context, width), inner);
        if (!parts)
            return std::nullopt;
        return std::make_pair(std::make_shared<BoxBlock>(parts->first, style_),
                              std::make_shared<BoxBlock>(parts->second, style_));
    }

private:
    double hpad() const { return style_.horizontalPadding < 0 ? style_.padding : style_.horizontalPadding; }
    double innerWidth(const Context&, double width) const { return std::max(0.0, width - 2 * hpad()); }

    BlockPtr child_;
    BoxStyle style_;
};

// ---------------------------------------------------------------------------------------------
class RuleBlock : public Block {
public:
    RuleBlock(double thickness, QColor color, double space)
        : thickness_(thickness), color_(color), space_(space) {}

    double preferredWidth(const Context&, double maxWidth) const override { return maxWidth; }
    double height(const Context&, double) const override { return thickness_ + 2 * space_; }
    void paint(const Context&, QPainter& painter, QPointF origin, double width) const override {
        painter.fillRect(QRectF(origin.x(), origin.y() + space_, width, thickness_), color_);
    }

private:
    double thickness_;
    QColor color_;
    double space_;
};

// ---------------------------------------------------------------------------------------------
class TableBlock : public Block {
public:
    TableBlock(std::vector<std::vector<TableCell>> rows, TableStyle style)
        : style_(std::move(style)),
          flexTotal_(std::accumulate(style_.columnFlex.begin(), style_.columnFlex.end(), 0.0)) {
        for (auto& row : rows) {
            std::vector<BlockPtr> cells;
            for (const TableCell& cell : row)
                cells.push_back(text(cell.text, cell.style));
            cells_.push_back(std::move(cells));
        }
    }

    double preferredWidth(const Context&, double maxWidth) const override { return maxWidth; }

    double height(const Context& context, double width) const override {
        double total = 0;
        for (std::size_t r = 0; r < cells_.size(); ++r)
            total += rowHeight(context, r, width);
        return total;
    }

    void paint(const Context& context, QPainter& painter, QPointF origin, double width) const override {
        const double pad = style_.cellPadding;
        double y = origin.y();
        std::vector<double> rowTops;
        for (std::size_t r = 0; r < cells_.size(); ++r) {
            const double h = rowHeight(context, r, width);
            if (r == 0 && style_.headerFill)
                painter.fillRect(QRectF(origin.x(), y, width, h), *style_.headerFill);
            double x = origin.x();
            for (std::size_t c = 0; c < cells_[r].size(); ++c) {
                const double w = columnWidth(c, width);
                cells_[r][c]->paint(context, painter, QPointF(x + pad, y + pad), std::max(0.0, w - 2 * pad));
                x += w;
            }
            rowTops.push_back(y);
            y += h;
        }
        rowTops.push_back(y);
        QPen pen(style_.lineColor, style_.lineWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (const double top : rowTops)
            painter.drawLine(QPointF(origin.x(), top), QPointF(origin.x() + width, top));
        double x = origin.x();
        painter.drawLine(QPointF(x, origin.y()), QPointF(x, y));
        for (std::size_t c = 0; c < style_.columnFlex.size(); ++c) {
            x += columnWidth(c, width);
            painter.drawLine(QPointF(x, origin.y()), QPointF(x, y));
        }
    }

private:
    double columnWidth(std::size_t column, double width) const {
        return column < style_.columnFlex.size() && flexTotal_ > 0
                   ? width * style_.columnFlex[column] / flexTotal_
                   : 0;
    }

    double rowHeight(const Context& context, std::size_t r, double width) const {
        const double pad = style_.cellPadding;
        double tallest = 0;
        for (std::size_t c = 0; c < cells_[r].size(); ++c)
            tallest = std::max(tallest,
                               cells_[r][c]->height(context, std::max(0.0, columnWidth(c, width) - 2 * pad)));
        return tallest + 2 * pad;
    }

    TableStyle style_;
    double flexTotal_;
    std::vector<std::vector<BlockPtr>> cells_;
};

// ---------------------------------------------------------------------------------------------
class CoverImageBlock : public Block {
public:
    CoverImageBlock(QImage image, double size, QColor border, double borderWidth)
        : image_(std::move(image)), size_(size), border_(border), borderWidth_(borderWidth) {}

    double preferredWidth(const Context&, double maxWidth) const override {
        return std::min(size_, maxWidth);
    }
    double height(const Context&, double) const override { return size_; }

    void paint(const Context&, QPainter& painter, QPointF origin, double) const override {
        const QRectF frame(origin, QSizeF(size_, size_));
        const double w = image_.width();
        const double h = image_.height();
        // Cover: the largest centred square (the frame's shape) of the picture fills the frame.
        const double side = std::min(w, h);
        const QRectF source((w - side) / 2, (h - side) / 2, side, side);
        painter.drawImage(frame, image_, source);
        QPen pen(border_, borderWidth_);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double inset = borderWidth_ / 2;
        painter.drawRect(frame.adjusted(inset, inset, -inset, -inset));
    }

private:
    QImage image_;
    double size_;
    QColor border_;
    double borderWidth_;
};

} // namespace

BlockPtr text(const QString& text, const TextStyle& style, Align align) {
    return std::make_shared<TextBlock>(text, style, align);
}

BlockPtr gap(double height, double width) {
    return std::make_shared<GapBlock>(height, width);
}

BlockPtr column(std::vector<BlockPtr> children, CrossAlign align) {
    return std::make_shared<ColumnBlock>(std::move(children), align);
}

BlockPtr row(std::vector<RowChild> children, Spacing spacing, Align vertical) {
    return std::make_shared<RowBlock>(std::move(children), spacing, vertical);
}

BlockPtr box(BlockPtr child, const BoxStyle& style) {
    return std::make_shared<BoxBlock>(std::move(child), style);
}

BlockPtr chip(const QString& label, const TextStyle& style, const QColor& fill) {
    BoxStyle boxStyle;
    boxStyle.fill = fill;
    boxStyle.padding = 2;
    boxStyle.horizontalPadding = 6;
    boxStyle.radius = 3;
    boxStyle.shrink = true;
    return box(text(label, style), boxStyle);
}

BlockPtr rule(double thickness, const QColor& color, double space) {
    return std::make_shared<RuleBlock>(thickness, color, space);
}

BlockPtr table(std::vector<std::vector<TableCell>> rows, TableStyle style) {
    return std::make_shared<TableBlock>(std::move(rows), std::move(style));
}

BlockPtr coverImage(QImage image, double size, const QColor& border, double borderWidth) {
    return std::make_shared<CoverImageBlock>(std::move(image), size, border, borderWidth);
}

std::vector<std::vector<BlockPtr>> paginate(const Context& context, const std::vector<BlockPtr>& blocks,
                                            double width, double pageHeight) {
    std::vector<std::vector<BlockPtr>> pages(1);
    double used = 0;
    std::vector<BlockPtr> queue(blocks.rbegin(), blocks.rend()); // back() is the next block
    while (!queue.empty()) {
        BlockPtr block = queue.back();
        queue.pop_back();
        if (pages.back().empty() && block->isGap())
            continue;
        const double h = block->height(context, width);
        if (used + h <= pageHeight) {
            pages.back().push_back(block);
            used += h;
            continue;
        }
        if (auto parts = block->split(context, width, pageHeight - used)) {
            pages.back().push_back(parts->first);
            queue.push_back(parts->second);
        } else if (pages.back().empty()) {
            // Taller than a page and not divisible: it takes a page of its own, cut at the bottom.
            pages.back().push_back(block);
        } else {
            queue.push_back(block);
        }
        pages.emplace_back();
        used = 0;
    }
    if (pages.size() > 1 && pages.back().empty())
        pages.pop_back();
    return pages;
}

} // namespace oravel::pdf
