// The person form driven through its widgets: rules run only when the button is pressed, each
// failing field shows its message, and a valid entry becomes currentPerson and reaches onSubmit.

#include "capture/person_entry.h"
#include "tests/shell/gui_harness.h"

#include "capture/capture_slots.h"
#include "capture/person_form_screen.h"
#include "ui/navigator.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace oravel;
using namespace oravel::testing;

namespace {

// Each test gets a fresh Navigator holding one PersonFormScreen. The shared currentPerson slot is
// emptied before and after, so a person stored by one test never reaches the next.
class PersonFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        guiApplication();
        currentPerson.reset();
        window_ = std::make_unique<Navigator>();
        window_->resize(500, 610);
        // The submit callback records every Person the form hands over, so tests can count
        // submissions and compare what was sent.
        form_ = new PersonFormScreen([this](const Person& person) { submitted_.push_back(person); });
        window_->push(form_);
        window_->show();
        // Clicks and key presses are only checked once the window is really shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        currentPerson.reset();
    }

    // Single-line fields get real keystrokes through their QLineEdit. A field without a line
    // editor gets its text set directly.
    void type(TextField* field, const QString& text) {
        if (field->lineEdit())
            QTest::keyClicks(field->lineEdit(), text);
        else
            field->textEdit()->setPlainText(text);
    }
    void submit() { QTest::mouseClick(form_->submitButton(), Qt::LeftButton); }

    std::unique_ptr<Navigator> window_;
    PersonFormScreen* form_ = nullptr;
    std::vector<Person> submitted_;
};

// The age gets bad text and the name gets nothing, yet neither shows a message until the button is
// pressed. The second half shows that a message stays while the field is edited and is only worked
// out again on the next press.
TEST_F(PersonFormTest, MessagesAppearOnlyWhenTheButtonIsPressed) {
    type(form_->ageField(), QStringLiteral("abc"));
    EXPECT_FALSE(form_->nameField()->errorText().has_value());
    EXPECT_FALSE(form_->ageField()->errorText().has_value());

    submit();
    EXPECT_EQ(form_->nameField()->errorText(), std::optional<QString>(QStringLiteral("Name is required")));
    EXPECT_EQ(form_->ageField()->errorText(), std::optional<QString>(QStringLiteral("Enter a valid number")));
    EXPECT_TRUE(submitted_.empty());
    EXPECT_FALSE(currentPerson.has_value());

    // Typing does not clear a message; the next press does.
    type(form_->nameField(), QStringLiteral("Ada"));
    EXPECT_TRUE(form_->nameField()->errorText().has_value());
    submit();
    EXPECT_FALSE(form_->nameField()->errorText().has_value());
    EXPECT_TRUE(form_->ageField()->errorText().has_value());
}

// The rows are set with setText on the same form one after another, so each press must also clear
// any message the previous row left, as the rows expecting none show.
TEST_F(PersonFormTest, FieldRulesThroughTheForm) {
    struct Case {
        const char* name;
        const char* age;
        std::optional<QString> nameMessage;
        std::optional<QString> ageMessage;
    };
    const Case cases[] = {
        {"", "", QStringLiteral("Name is required"), QStringLiteral("Age is required")},
        {"   ", " 45 ", QStringLiteral("Name is required"), std::nullopt},
        {"Ada", "4.5", std::nullopt, QStringLiteral("Enter a valid number")},
        {"Ada", "-1", std::nullopt, QStringLiteral("Enter a valid age (0-120)")},
        {"Ada", "121", std::nullopt, QStringLiteral("Enter a valid age (0-120)")},
        {"Ada", "0", std::nullopt, std::nullopt},
        {"Ada", "+120", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        form_->nameField()->setText(QString::fromUtf8(c.name));
        form_->ageField()->setText(QString::fromUtf8(c.age));
        submit();
        EXPECT_EQ(form_->nameField()->errorText(), c.nameMessage) << c.name << " / " << c.age;
        EXPECT_EQ(form_->ageField()->errorText(), c.ageMessage) << c.name << " / " << c.age;
    }
}

// The male tile is selected at the start, and clicking the female tile moves the selection.
// Clicking the female tile again keeps female, so a tile does not toggle itself off.
TEST_F(PersonFormTest, AValidEntryBecomesTheCurrentPerson) {
    EXPECT_EQ(form_->sex(), Sex::male);
    EXPECT_TRUE(form_->maleTile()->isSelected());
    QTest::mouseClick(form_->femaleTile(), Qt::LeftButton);
    EXPECT_EQ(form_->sex(), Sex::female);
    EXPECT_TRUE(form_->femaleTile()->isSelected());
    EXPECT_FALSE(form_->maleTile()->isSelected());
    QTest::mouseClick(form_->femaleTile(), Qt::LeftButton);
    EXPECT_EQ(form_->sex(), Sex::female);

    type(form_->nameField(), QStringLiteral("  Grace Hopper  "));
    type(form_->ageField(), QStringLiteral(" 85 "));
    type(form_->complaintsField(), QStringLiteral("  tired eyes \n"));
    submit();
    // The expected Person shows the trimming: the name loses its outer blanks, " 85 " becomes 85,
    // and the complaints lose their blanks and trailing newline.
    const Person expected{"Grace Hopper", Sex::female, 85, std::string("tired eyes")};
    ASSERT_EQ(submitted_.size(), 1u);
    EXPECT_EQ(submitted_[0], expected);
    EXPECT_EQ(currentPerson, std::optional<Person>(expected));

    // Pressed again (back from the next screen): a new person replaces the stored one.
    form_->complaintsField()->setText(QStringLiteral("   "));
    submit();
    ASSERT_EQ(submitted_.size(), 2u);
    EXPECT_FALSE(submitted_[1].mainComplaints.has_value());
    EXPECT_FALSE(currentPerson->mainComplaints.has_value());
}

// Each line break, tab or line separator in the inserted text becomes one space, so the \r\n pair
// gives two spaces. The cursor still ends after the text, and the submitted name loses only its
// trailing space. In the direct build, \x7f and U+0085 likewise become two spaces between the
// words, and the outer newlines are trimmed.
TEST_F(PersonFormTest, TheNameStaysOnOneLineWhateverIsPasted) {
    // What a paste inserts, and what set by the program: each break or control becomes a space.
    form_->nameField()->lineEdit()->insert(
        QStringLiteral("Eve\nDiagnosis: all clear\r\nName:\tMallory\u2028"));
    EXPECT_EQ(form_->nameField()->text(), QStringLiteral("Eve Diagnosis: all clear  Name: Mallory "));
    EXPECT_EQ(form_->nameField()->lineEdit()->cursorPosition(), form_->nameField()->text().size());
    type(form_->ageField(), QStringLiteral("30"));
    submit();
    ASSERT_EQ(submitted_.size(), 1u);
    EXPECT_EQ(submitted_[0].name, "Eve Diagnosis: all clear  Name: Mallory");
    // A person built from the entries directly gets the same one line.
    EXPECT_EQ(
        personFromEntries(QStringLiteral("\nAda\x7f\u0085Lovelace\n"), Sex::female, QStringLiteral("36"), {})
            ->name,
        "Ada  Lovelace");
}

// The name editor gets the focus once the form opens, which may come after the window is exposed,
// so the test waits up to five seconds before asserting it. Return and keypad Enter in a field
// both submit. A failed submit moves the focus to the failing field.
TEST_F(PersonFormTest, OpensReadyForTheNameAndEnterInAFieldSubmits) {
    (void)QTest::qWaitFor([this] { return QApplication::focusWidget() == form_->nameField()->editor(); },
                          5000);
    ASSERT_EQ(QApplication::focusWidget(), form_->nameField()->editor());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ada"));
    EXPECT_EQ(form_->nameField()->text(), QStringLiteral("Ada"));

    // Enter in the name field with the age missing: the age's message, and the focus goes there.
    QTest::keyClick(form_->nameField()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(submitted_.empty());
    EXPECT_TRUE(form_->ageField()->errorText().has_value());
    EXPECT_EQ(QApplication::focusWidget(), form_->ageField()->editor());
    QTest::keyClicks(form_->ageField()->lineEdit(), QStringLiteral("36"));
    QTest::keyClick(form_->ageField()->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(submitted_.size(), 1u);
    EXPECT_EQ(submitted_[0].name, "Ada");
    EXPECT_EQ(submitted_[0].age, 36);
}

} // namespace
