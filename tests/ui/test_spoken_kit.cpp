// What the kit tells a screen reader: a reading area read item by item, announcements, the text of
// a dialog, a field named by its label, and a drop-down's entry. (The events themselves reach a
// screen reader only through a running bridge: the screen-reader road hears them.)

#include "tests/shell/gui_harness.h"

#include "tests/support/announced.h"
#include "ui/accessibility.h"
#include "ui/reading_area.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace oravel;
using namespace oravel::testing;

namespace {

class SpokenKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        guiApplication();
        theme::installAppTheme();
        installKitAccessibility();
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        column_ = new QVBoxLayout(window_.get());
    }
    void TearDown() override { window_.reset(); }

    void showWindow() {
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    QString announced() const { return announcedIn(window_.get()); }

    std::unique_ptr<QWidget> window_;
    QVBoxLayout* column_ = nullptr;
};

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

// --- the reading area --------------------------------------------------------------------------------

class ReadingAreaTest : public SpokenKitTest {
protected:
    void SetUp() override {
        SpokenKitTest::SetUp();
        area_ = new ReadingArea(window_.get());
        auto* items = new QWidget;
        auto* inner = new QVBoxLayout(items);
        for (int i = 0; i < 5; ++i) {
            auto* card = new QWidget(items);
            card->setFixedHeight(120);
            setSpokenText(card, QStringLiteral("Card %1.").arg(i));
            // A part of a card that has its own text is read with the card, not as an item.
            auto* part = new QLabel(QStringLiteral("part"), card);
            setSpokenText(part, QStringLiteral("Part of card %1.").arg(i));
            inner->addWidget(card);
        }
        button_ = new Button(QStringLiteral("TXT"), filledButtonStyle(), items);
        inner->addWidget(button_);
        area_->setColumn(items);
        column_->addWidget(area_);
        showWindow();
    }

    ReadingArea* area_ = nullptr;
    Button* button_ = nullptr;
};

TEST_F(ReadingAreaTest, IsOneDocumentWhoseLinesAreItsItemsAndWhoseChildrenAreItsControls) {
    QAccessibleInterface* document = QAccessible::queryAccessibleInterface(area_);
    EXPECT_EQ(document->role(), QAccessible::Document);
    EXPECT_TRUE(document->state().readOnly);
    ASSERT_EQ(area_->itemCount(), 5);
    QAccessibleTextInterface* text = document->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()),
              QStringLiteral("Card 0.\nCard 1.\nCard 2.\nCard 3.\nCard 4."));
    // The labels and boxes of the cards are read as the lines; only the button is an object of its own.
    ASSERT_EQ(document->childCount(), 1);
    EXPECT_EQ(document->child(0)->object(), button_);
}

TEST_F(ReadingAreaTest, TheArrowKeysGoFromItemToItemWithTheCaretOnIt) {
    area_->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(area_->hasFocus());
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(area_)->textInterface();
    const struct {
        Qt::Key key;
        int item;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_End, 4}, {Qt::Key_Down, 4},
                 {Qt::Key_Up, 3},   {Qt::Key_Home, 0}, {Qt::Key_Up, 0}};
    for (const auto& step : steps) {
        QTest::keyClick(area_, step.key);
        EXPECT_EQ(area_->currentItem(), step.item) << "after key " << step.key;
        EXPECT_EQ(text->cursorPosition(), area_->lineStart(step.item)) << "after key " << step.key;
        // The item reached is in sight.
        QWidget* item = area_->item(step.item);
        const int top = item->mapTo(area_->widget(), QPoint(0, 0)).y();
        const int scrolled = area_->verticalScrollBar()->value();
        EXPECT_GE(top, scrolled) << "after key " << step.key;
        EXPECT_LE(top + item->height(), scrolled + area_->viewport()->height()) << "after key " << step.key;
    }
    // A screen reader moving the caret (reading on) moves the current item with it.
    text->setCursorPosition(area_->lineStart(3) + 2);
    EXPECT_EQ(area_->currentItem(), 3);
}

// --- announcements -----------------------------------------------------------------------------------

TEST_F(SpokenKitTest, EachAnnouncementIsANotificationShownAnewWithItsText) {
    showWindow();
    auto* label = new QLabel(QStringLiteral("somewhere"), window_.get());
    column_->addWidget(label);
    announce(label, QStringLiteral("JSON saved: /tmp/a\u200B/b.json"));
    QWidget* announcer = announcerOf(window_.get());
    ASSERT_NE(announcer, nullptr);
    auto* counter = new ShowCounter(announcer);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(announcer)->role(), QAccessible::Notification);
    EXPECT_EQ(announced(), QStringLiteral("JSON saved: /tmp/a/b.json"));
    EXPECT_TRUE(announcer->isVisible());
    EXPECT_FALSE(announcer->focusPolicy() & Qt::TabFocus);
    // The same words again are shown again: a screen reader reads a notification as it appears.
    announce(label, QStringLiteral("JSON saved: /tmp/a/b.json"));
    EXPECT_EQ(counter->shown, 1);
    EXPECT_EQ(announcerOf(label), announcer) << "one announcer per window";
    announce(label, QStringLiteral("  "));
    EXPECT_EQ(counter->shown, 1) << "nothing to say";
}

// --- the text of a dialog ----------------------------------------------------------------------------

TEST_F(SpokenKitTest, ADialogsTextIsItsDescriptionAndAFormHasNone) {
    enum class Extra { none, comboBox, document };
    const struct {
        const char* what;
        QStringList labels; // the first names the dialog
        Extra extra;
        QString description;
    } cases[] = {
        {"a question",
         {QStringLiteral("Delete Scan?"), QStringLiteral("Delete scan for Ada from Dec 17?")},
         Extra::none,
         QStringLiteral("Delete scan for Ada from Dec 17?")},
        {"Japanese, without spaces",
         {QStringLiteral("研究・教育用ツール"), QStringLiteral("本アプリは研究目的専用です。"),
          QStringLiteral("医療機器ではありません")},
         Extra::none,
         QStringLiteral("本アプリは研究目的専用です。\n医療機器ではありません")},
        {"marks between texts",
         {QStringLiteral("About"), QStringLiteral("Version 5.8.0"), QStringLiteral("•"),
          QStringLiteral("Website")},
         Extra::none,
         QStringLiteral("Version 5.8.0\nWebsite")},
        {"a form",
         {QStringLiteral("Settings"), QStringLiteral("Preferred Camera:")},
         Extra::comboBox,
         QString()},
        {"a page of text read as a document",
         {QStringLiteral("Help"), QStringLiteral("Shown beside it")},
         Extra::document,
         QStringLiteral("Shown beside it")},
    };
    for (const auto& c : cases) {
        auto* dialog = new QWidget(window_.get());
        auto* inner = new QVBoxLayout(dialog);
        std::vector<QLabel*> labels;
        for (const QString& text : c.labels) {
            labels.push_back(new QLabel(text, dialog));
            inner->addWidget(labels.back());
        }
        if (c.extra == Extra::comboBox)
            inner->addWidget(new ComboBox(dialog));
        if (c.extra == Extra::document) {
            QScrollArea* page = makeVerticalScrollArea(dialog, ScrollAreaKind::document);
            page->setWidget(new QLabel(QStringLiteral("The page's own text")));
            inner->addWidget(page);
        }
        markAsModalDialog(dialog);
        column_->addWidget(dialog);
        dialog->show();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dialog);
        EXPECT_EQ(iface->role(), QAccessible::Dialog) << c.what;
        EXPECT_EQ(iface->text(QAccessible::Name), c.labels.front()) << c.what;
        EXPECT_EQ(iface->text(QAccessible::Description), c.description) << c.what;
        // Its texts are paragraphs of the description, which a screen reader does not pick out itself.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(labels.back())->role(), QAccessible::Paragraph)
            << c.what;
        delete dialog;
    }
}

// --- a field named by its label ----------------------------------------------------------------------

TEST_F(SpokenKitTest, AFieldIsNamedByItsLabelAndSaysItIsRequiredThenItsHintOrItsError) {
    auto* field = new TextField(0, 1, window_.get());
    column_->addWidget(field);
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(field->editor());
    field->setPlaceholderText(QStringLiteral("Enter age"));
    EXPECT_EQ(editor->text(QAccessible::Name), QStringLiteral("Enter age")) << "no label yet: the hint";
    field->setLabel(QStringLiteral("Age (years) *"), QStringLiteral("required"));
    EXPECT_EQ(editor->text(QAccessible::Name), QStringLiteral("Age (years)"));
    EXPECT_EQ(editor->text(QAccessible::Description), QStringLiteral("required, Enter age"));
    field->setErrorText(QStringLiteral("Age is required"));
    EXPECT_EQ(editor->text(QAccessible::Description), QStringLiteral("Age is required"));
    field->setErrorText(std::nullopt);
    EXPECT_EQ(editor->text(QAccessible::Description), QStringLiteral("required, Enter age"));
    field->setLabel(QStringLiteral("Main Complaints (Optional)"));
    EXPECT_EQ(editor->text(QAccessible::Description), QStringLiteral("Enter age"));
}

// A line edit selects its text when Tab brings the focus; a screen reader that hears of the selection
// before the focus (which is told once the focus has come) takes the field as focused already and says
// nothing of it. The text is selected after that.
TEST_F(SpokenKitTest, TabIntoAFieldSelectsItsTextOnlyOnceTheFocusHasCome) {
    auto* before = new Button(QStringLiteral("Female"), filledButtonStyle(), window_.get());
    auto* field = new TextField(0, 1, window_.get());
    auto* after = new Button(QStringLiteral("Continue"), filledButtonStyle(), window_.get());
    for (QWidget* w :
         {static_cast<QWidget*>(before), static_cast<QWidget*>(field), static_cast<QWidget*>(after)})
        column_->addWidget(w);
    field->setText(QStringLiteral("36"));
    showWindow();
    const struct {
        QWidget* from;
        Qt::Key key;
    } cases[] = {{before, Qt::Key_Tab}, {after, Qt::Key_Backtab}};
    for (const auto& c : cases) {
        c.from->setFocus(Qt::OtherFocusReason);
        field->lineEdit()->deselect();
        QTest::keyClick(c.from, c.key);
        ASSERT_TRUE(field->lineEdit()->hasFocus()) << "key " << c.key;
        EXPECT_FALSE(field->lineEdit()->hasSelectedText()) << "key " << c.key;
        QApplication::processEvents();
        EXPECT_EQ(field->lineEdit()->selectedText(), QStringLiteral("36")) << "key " << c.key;
    }
}

// --- a drop-down -------------------------------------------------------------------------------------

TEST_F(SpokenKitTest, ADropDownReadsItsEntryAndSaysAnEntryChangedByTheArrowKeys) {
    auto* box = new ComboBox(window_.get());
    box->addItems({QStringLiteral("Dino-Lite"), QStringLiteral("USB Camera"), QStringLiteral("Auto-detect")});
    box->setSpokenName(QStringLiteral("Preferred Camera"));
    column_->addWidget(box);
    showWindow();
    box->setFocus(Qt::TabFocusReason);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
    EXPECT_EQ(iface->role(), QAccessible::ComboBox);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Preferred Camera"));
    ASSERT_NE(iface->textInterface(), nullptr);
    EXPECT_EQ(iface->textInterface()->text(0, iface->textInterface()->characterCount()),
              QStringLiteral("Dino-Lite"));

    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), QStringLiteral("USB Camera"));
    EXPECT_EQ(announced(), QStringLiteral("USB Camera"));
    EXPECT_EQ(iface->textInterface()->text(0, iface->textInterface()->characterCount()),
              QStringLiteral("USB Camera"));

    // Chosen in the open list, the entry is read as the focus comes back, not said besides.
    QWidget* announcer = announcerOf(window_.get());
    ASSERT_NE(announcer, nullptr);
    announcer->setAccessibleName(QString());
    box->showPopup();
    ASSERT_TRUE(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_EQ(box->currentText(), QStringLiteral("Auto-detect"));
    EXPECT_EQ(announced(), QString());
}

} // namespace
