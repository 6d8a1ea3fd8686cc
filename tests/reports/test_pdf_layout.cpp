#include "reports/pdf_layout.h"
#include "tests/support/gui_application.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace oravel::pdf {
namespace {

class PdfLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::ensureGuiApplication(); }

    // Every block of every page painted into a picture: what a page shows, in order.
    static double heightOfPage(const Context& context, const std::vector<BlockPtr>& page, double width) {
        double total = 0;
        for (const BlockPtr& block : page)
            total += block->height(context, width);
        return total;
    }

    QImage device{600, 800, QImage::Format_RGB32};
    Context context{&device, {QStringLiteral("Sans")}};
};

// One unbroken word many lines long is wrapped inside the width and carried over pages whole: the
// parts of all pages hold every line once.
TEST_F(PdfLayout, ALongUnbrokenWordWrapsWithinTheWidthAndGoesOnOverPages) {
    const double width = 300;
    const double pageHeight = 200;
    const BlockPtr word = text(QString(20000, u'x'), TextStyle{9});
    const double whole = word->height(context, width);
    ASSERT_GT(whole, 10 * pageHeight) << "many lines";
    EXPECT_LE(word->preferredWidth(context, width), width);
    const auto pages = paginate(context, {word}, width, pageHeight);
    ASSERT_GT(pages.size(), 10u);
    double total = 0;
    for (const auto& page : pages) {
        const double h = heightOfPage(context, page, width);
        EXPECT_LE(h, pageHeight + 1e-6);
        total += h;
    }
    EXPECT_NEAR(total, whole, 1e-6);
}

// An entry of fixed height that notes when it is painted.
class Entry : public Block {
public:
    Entry(int id, double height, std::vector<int>& painted) : id_(id), height_(height), painted_(painted) {}
    double preferredWidth(const Context&, double maxWidth) const override { return maxWidth; }
    double height(const Context&, double) const override { return height_; }
    void paint(const Context&, QPainter&, QPointF, double) const override { painted_.push_back(id_); }

private:
    int id_;
    double height_;
    std::vector<int>& painted_;
};

// A column of many entries (with gaps, inside a framed box, after a heading) goes over pages in
// order, every entry once and each page within its height.
TEST_F(PdfLayout, AColumnOfManyEntriesIsPaginatedInOrderEachOnce) {
    const double width = 400;
    const double pageHeight = 300;
    std::vector<int> painted;
    std::vector<BlockPtr> entries{text(QStringLiteral("Flattenings (3000)"), TextStyle{10})};
    for (int i = 0; i < 3000; ++i) {
        entries.push_back(std::make_shared<Entry>(i, 7 + i % 5, painted));
        if (i % 4 == 0)
            entries.push_back(gap(6));
    }
    const BlockPtr all = box(column(entries), BoxStyle{});
    const auto pages =
        paginate(context, {text(QStringLiteral("Heading"), TextStyle{12}), all}, width, pageHeight);
    ASSERT_GT(pages.size(), 50u);
    QPainter painter(&device);
    for (const auto& page : pages) {
        EXPECT_LE(heightOfPage(context, page, width), pageHeight + 1e-6);
        for (const BlockPtr& block : page)
            block->paint(context, painter, QPointF(0, 0), width);
    }
    ASSERT_EQ(painted.size(), 3000u);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(painted[static_cast<std::size_t>(i)], i);
}

// What each page paints, entry by entry.
std::vector<std::vector<int>> paintedPages(const Context& context,
                                           const std::vector<std::vector<BlockPtr>>& pages, double width,
                                           std::vector<int>& painted, QImage& device) {
    std::vector<std::vector<int>> out;
    QPainter painter(&device);
    for (const auto& page : pages) {
        painted.clear();
        double y = 0;
        for (const BlockPtr& block : page) {
            block->paint(context, painter, QPointF(0, y), width);
            y += block->height(context, width);
        }
        out.push_back(painted);
    }
    return out;
}

// A box that does not fit on the rest of a page starts on the next one whole; a box taller than a
// page goes on over pages with its heading at the top of every part; either way no page holds the
// heading without what follows it, nor more than its height.
TEST_F(PdfLayout, ABoxKeepsItsHeadingAndMovesOrRepeatsIt) {
    const double width = 400;
    const double pageHeight = 300;
    std::vector<int> painted;
    constexpr int kHeading = -1;
    const auto entry = [&](int id, double height) { return std::make_shared<Entry>(id, height, painted); };
    const auto section = [&](int entries, double height) {
        std::vector<BlockPtr> children{entry(kHeading, 20), gap(5)};
        for (int i = 0; i < entries; ++i)
            children.push_back(entry(i, height));
        return box(headed(children), BoxStyle{});
    };

    // 200 points used, 145 needed: the whole box goes to the second page.
    auto pages = paginate(context, {entry(100, 200), section(2, 50)}, width, pageHeight);
    auto shown = paintedPages(context, pages, width, painted, device);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (std::vector<int>{100}));
    EXPECT_EQ(shown[1], (std::vector<int>{kHeading, 0, 1}));

    // Forty entries of 30 points, too many for any page: the box starts in the 100 points left
    // with its heading and one entry, and every later page begins with the heading again.
    pages = paginate(context, {entry(100, 200), section(40, 30)}, width, pageHeight);
    shown = paintedPages(context, pages, width, painted, device);
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown[0], (std::vector<int>{100, kHeading, 0}));
    std::vector<int> entries{0};
    for (std::size_t p = 1; p < shown.size(); ++p) {
        EXPECT_LE(heightOfPage(context, pages[p], width), pageHeight + 1e-6) << "page " << p;
        const std::vector<int>& page = shown[p];
        ASSERT_GE(page.size(), 2u) << "page " << p;
        EXPECT_EQ(page.front(), kHeading) << "page " << p;
        entries.insert(entries.end(), page.begin() + 1, page.end());
    }
    ASSERT_EQ(entries.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(entries[static_cast<std::size_t>(i)], i);
}

// A row whose one child is many pages high is cut where that child is: every page within its
// height, the short child painted once at the top, the long text whole over all parts.
TEST_F(PdfLayout, ARowWithALongTextIsCutAcrossPages) {
    const double width = 400;
    const double pageHeight = 300;
    std::vector<int> painted;
    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words << QStringLiteral("word%1").arg(i);
    const BlockPtr longText = text(words.join(u' '), TextStyle{9});
    const BlockPtr wide = row({{longText, 1}, {std::make_shared<Entry>(7, 20, painted), 1}});
    const double whole = wide->height(context, width);
    ASSERT_GT(whole, 5 * pageHeight);
    const auto pages = paginate(context, {wide}, width, pageHeight);
    const auto shown = paintedPages(context, pages, width, painted, device);
    ASSERT_GT(shown.size(), 5u);
    double total = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const double h = heightOfPage(context, pages[p], width);
        EXPECT_LE(h, pageHeight + 1e-6);
        total += h;
        EXPECT_EQ(shown[p], p == 0 ? std::vector<int>{7} : std::vector<int>{}) << "page " << p;
    }
    EXPECT_NEAR(total, whole, 1e-6);
}

// A table taller than a page is cut between rows, and each part begins with the first row again.
TEST_F(PdfLayout, ATableTallerThanAPageRepeatsItsFirstRow) {
    const double width = 400;
    const double pageHeight = 300;
    std::vector<std::vector<TableCell>> rows{
        {{QStringLiteral("Parameter"), {}}, {QStringLiteral("Value"), {}}}};
    for (int i = 0; i < 60; ++i)
        rows.push_back({{QStringLiteral("Row %1").arg(i), {}}, {QStringLiteral("%1%").arg(i), {}}});
    TableStyle style;
    style.columnFlex = {1, 1};
    const BlockPtr all = table(rows, style);
    const BlockPtr first = table({rows.front()}, style);
    const double rowHeight = first->height(context, width);
    const auto pages = paginate(context, {all}, width, pageHeight);
    ASSERT_GT(pages.size(), 3u);
    double total = 0;
    for (const auto& page : pages) {
        ASSERT_EQ(page.size(), 1u);
        const double h = heightOfPage(context, page, width);
        EXPECT_LE(h, pageHeight + 1e-6);
        total += h;
    }
    EXPECT_NEAR(total, all->height(context, width) + static_cast<double>(pages.size() - 1) * rowHeight, 1e-6);
}

} // namespace
} // namespace oravel::pdf
