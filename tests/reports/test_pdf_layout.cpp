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

} // namespace
} // namespace oravel::pdf
