/*
 * Builds the form for a person's name, sex, age and complaints, plus the two tiles that choose the
 * sex. The constructor creates every widget with empty texts and lets retranslate fill them. Tile
 * taps go to selectSex, and the button or Enter in the name or age field goes to submitPersonForm.
 * That check runs the rules from person_entry through validate, shows the messages and, when both
 * pass, builds a Person that goes into currentPerson and then to the callback. validate records
 * the checked texts so retranslate can show the same messages again in another language.
 */
#include "capture/person_form_screen.h"

#include "capture/capture_slots.h"
#include "capture/person_entry.h"
#include "ui/app_bar.h"
#include "ui/navigator.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace oravel {

namespace {

// Every value other than male takes the pink, so the female tile and its selected colours use
// pink.
const QColor& sexColor(Sex sex) {
    return sex == Sex::male ? theme::blue : theme::pink;
}

// The text is left empty here; retranslate sets each label's text.
QLabel* fieldLabel(QWidget* parent) {
    return makeLabel(QString(), {14, theme::semiBold, theme::white}, parent);
}

} // namespace

// The stretches on both sides keep the icon and text centred in the tile at any width. A tile
// starts unselected with dimmed white until setSelected is called.
SexTile::SexTile(Sex sex, QWidget* parent) : TapArea(parent), sex_(sex) {
    setMinimumHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 16, 12, 16);
    row->setSpacing(8);
    row->addStretch(1);
    icon_ = new IconLabel(sex == Sex::male ? icons::male : icons::female, 28, theme::whiteAt(0.54), this);
    label_ = makeLabel(QString(), {16, theme::semiBold, theme::whiteAt(0.54)}, this);
    row->addWidget(icon_);
    row->addWidget(label_);
    row->addStretch(1);
    setObjectName(sex == Sex::male ? QStringLiteral("maleTile") : QStringLiteral("femaleTile"));
    // As a radio button, its checked state for assistive tools comes from setAccessibleChecked in
    // setSelected.
    setAccessibleRole(QAccessible::RadioButton);
}

// The icon and text change colour and weight at once. update() is needed because paintEvent draws
// the fill and border from selected_.
void SexTile::setSelected(bool selected) {
    selected_ = selected;
    setAccessibleChecked(selected);
    const QColor color = selected ? sexColor(sex_) : theme::whiteAt(0.54);
    icon_->setColor(color);
    theme::applyTextStyle(label_, {16, selected ? theme::bold : theme::semiBold, color});
    update();
}

// The accessible name always matches the visible text, so it changes with the language too.
void SexTile::setText(const QString& text) {
    label_->setText(text);
    setAccessibleName(text);
}

QString SexTile::text() const {
    return label_->text();
}

// Selected: the sex's colour at 20 % as the fill, the full colour as a 2-pixel border. Unselected:
// the surface fill with a 1-pixel border that brightens while the pointer is over the tile.
void SexTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    BoxStyle style;
    style.radius = 12;
    if (selected_) {
        style.fill = theme::withOpacity(sexColor(sex_), 0.2);
        style.border = sexColor(sex_);
        style.borderWidth = 2;
    } else {
        style.fill = theme::surface;
        style.border = isHovered() ? theme::whiteAt(0.24) : theme::whiteAt(0.1);
        style.borderWidth = 1;
    }
    paintBox(painter, rect(), style);
}

// The callback is optional; with none, a valid submit only changes currentPerson.
PersonFormScreen::PersonFormScreen(std::function<void(const Person&)> onSubmit, QWidget* parent)
    : LocalizedWidget(parent), onSubmit_(std::move(onSubmit)) {
    setObjectName(QStringLiteral("personFormScreen"));
    setAutoFillBackground(true);

    auto* page = columnIn(this);
    appBar_ = new AppBar(QString(), this);
    page->addWidget(appBar_);

    auto* scroll = makeVerticalScrollArea(this);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(0);

    BoxStyle headerStyle;
    headerStyle.gradientTop = theme::withOpacity(theme::accent, 0.15);
    headerStyle.gradientBottom = theme::withOpacity(theme::accent, 0.05);
    headerStyle.border = theme::withOpacity(theme::accent, 0.3);
    headerStyle.borderWidth = 1;
    headerStyle.radius = theme::cardRadius;
    headerStyle.padding = QMargins(20, 20, 20, 20);
    auto* header = new Box(headerStyle, body);
    auto* headerRow = rowIn(header, 16);
    BoxStyle iconCircle;
    iconCircle.circle = true;
    iconCircle.fill = theme::withOpacity(theme::accent, 0.2);
    iconCircle.padding = QMargins(12, 12, 12, 12);
    auto* iconBox = new Box(iconCircle, header);
    auto* iconLayout = rowIn(iconBox);
    iconLayout->addWidget(new IconLabel(icons::person, 32, theme::accent, iconBox));
    headerRow->addWidget(iconBox, 0, Qt::AlignVCenter);
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(4);
    headerTitle_ = makeLabel(QString(), {18, theme::bold, theme::white}, header, true);
    headerText_ = makeLabel(QString(), {13, theme::regular, theme::whiteAt(0.7)}, header, true);
    headerTexts->addWidget(headerTitle_);
    headerTexts->addWidget(headerText_);
    headerRow->addLayout(headerTexts, 1);
    column->addWidget(header);
    column->addSpacing(28);

    nameLabel_ = fieldLabel(body);
    column->addWidget(nameLabel_);
    column->addSpacing(8);
    name_ = new TextField(icons::person, 1, body);
    name_->setObjectName(QStringLiteral("nameField"));
    column->addWidget(name_);
    column->addSpacing(20);

    sexLabel_ = fieldLabel(body);
    column->addWidget(sexLabel_);
    column->addSpacing(8);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    male_ = new SexTile(Sex::male, body);
    female_ = new SexTile(Sex::female, body);
    tiles->addWidget(male_, 1);
    tiles->addWidget(female_, 1);
    column->addLayout(tiles);
    column->addSpacing(20);

    ageLabel_ = fieldLabel(body);
    column->addWidget(ageLabel_);
    column->addSpacing(8);
    age_ = new TextField(icons::cake, 1, body);
    age_->setObjectName(QStringLiteral("ageField"));
    // The platform's numeric keyboard where there is one; any text can still be typed.
    age_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(age_);
    column->addSpacing(20);

    complaintsLabel_ = fieldLabel(body);
    column->addWidget(complaintsLabel_);
    column->addSpacing(8);
    complaints_ = new TextField(icons::notes, 3, body);
    complaints_->setObjectName(QStringLiteral("complaintsField"));
    column->addWidget(complaints_);
    column->addSpacing(32);

    ButtonStyle submitStyle = filledButtonStyle();
    submitStyle.text = {16, theme::bold, theme::onAccent};
    submitStyle.iconAfterText = true;
    submitStyle.padding = QMargins(24, 18, 24, 18);
    submitStyle.glow = {theme::withOpacity(theme::accent, 0.4), 15, 0};
    submitStyle.glowOverflows = true;
    submit_ = new Button(icons::arrowForward, QString(), submitStyle, body);
    submit_->setObjectName(QStringLiteral("submitButton"));
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(submit_);
    column->addSpacing(20);

    auto* noteBox = new Box(tintedBox(theme::orange, 0.1, 0.3, 12, QMargins(16, 16, 16, 16)), body);
    auto* noteRow = rowIn(noteBox, 12);
    noteRow->addWidget(new IconLabel(icons::infoOutline, 20, theme::orange, noteBox), 0, Qt::AlignTop);
    note_ = makeLabel(QString(), {12, theme::regular, theme::orange}, noteBox, true);
    noteRow->addWidget(note_, 1);
    column->addWidget(noteBox);
    column->addStretch(1);

    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    // This draws the male tile as selected, matching the default in sex_. Without it, both tiles
    // would look unselected while the form would still submit male.
    selectSex(Sex::male);
    connect(male_, &TapArea::tapped, this, [this] { selectSex(Sex::male); });
    connect(female_, &TapArea::tapped, this, [this] { selectSex(Sex::female); });
    connect(submit_, &QAbstractButton::clicked, this, &PersonFormScreen::submitPersonForm);
    // Enter in a one-line field submits the form, as the button does.
    connect(name_, &TextField::returnPressed, this, &PersonFormScreen::submitPersonForm);
    connect(age_, &TextField::returnPressed, this, &PersonFormScreen::submitPersonForm);
    // Focus starts in the name field, so typing can begin at once.
    Navigator::setInitialFocus(this, name_->editor());
    // This fills every text. No messages appear, because nothing has been validated yet.
    retranslate();
}

// Exactly one tile is selected after each call, since both are set from the same sex.
void PersonFormScreen::selectSex(Sex sex) {
    sex_ = sex;
    male_->setSelected(sex == Sex::male);
    female_->setSelected(sex == Sex::female);
}

// The entries are stored before checking so retranslate can repeat the result later. Both rules
// always run, so an empty name and a bad age show their two messages together.
bool PersonFormScreen::validate(const QString& name, const QString& age) {
    validatedName_ = name;
    validatedAge_ = age;
    const auto& texts = localizationsOf(this);
    const std::optional<QString> nameError = validateNameField(name, texts);
    const std::optional<QString> ageError = validateAgeField(age, texts);
    name_->setErrorText(nameError);
    age_->setErrorText(ageError);
    return !nameError && !ageError;
}

void PersonFormScreen::submitPersonForm() {
    // The texts are read at the moment of the press; nothing is checked while typing.
    if (!validate(name_->text(), age_->text())) {
        // The first field in error comes into view with its label above it, ready to be corrected.
        TextField* first = name_->errorText() ? name_ : age_;
        // The name field is chosen when it has a message; otherwise the age field is, since
        // validate failed.
        scrollIntoView(first, 40);
        first->editor()->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::optional<Person> person =
        personFromEntries(name_->text(), sex_, age_->text(), complaints_->text());
    // When personFromEntries gives nothing, nothing is stored and the callback is not called.
    if (!person)
        return;
    // This is set before onSubmit_ runs, so the callback already finds the new person in
    // currentPerson.
    currentPerson = *person;
    if (onSubmit_)
        onSubmit_(*person);
}

// Required fields get " *" after their label text. Each text field's label is read back from its
// QLabel, so the QLabel must be set first.
void PersonFormScreen::retranslate() {
    const auto& texts = localizationsOf(this);
    appBar_->setTitle(texts.personInformation());
    headerTitle_->setText(texts.enterPersonDetails());
    headerText_->setText(texts.infoIncludedInReport());
    nameLabel_->setText(texts.fullName() + QStringLiteral(" *"));
    name_->setPlaceholderText(texts.enterPersonName());
    // This uses the text set just above; swapping the two lines would pass the previous language's
    // label.
    name_->setLabel(nameLabel_->text(), texts.requiredField());
    sexLabel_->setText(texts.sexLabel() + QStringLiteral(" *"));
    male_->setText(texts.maleLabel());
    female_->setText(texts.femaleLabel());
    ageLabel_->setText(texts.ageYears() + QStringLiteral(" *"));
    age_->setPlaceholderText(texts.enterAge());
    age_->setLabel(ageLabel_->text(), texts.requiredField());
    complaintsLabel_->setText(texts.mainComplaintsOptional());
    complaints_->setPlaceholderText(texts.complaintsExamplesHint());
    // The complaints field is optional and gets no required text, unlike name and age.
    complaints_->setLabel(complaintsLabel_->text());
    submit_->setText(texts.continueToCapture());
    note_->setText(texts.ageImportantForPupilSize());
    // Messages already shown follow the language; they change otherwise only at the next press.
    if (validatedName_ || validatedAge_) {
        // Example: after a press with age "abc", switching the language shows the enterValidNumber
        // message again in the new language. Before any press, both entries are empty and no
        // message appears.
        const auto nameError = validateNameField(validatedName_, texts);
        const auto ageError = validateAgeField(validatedAge_, texts);
        name_->setErrorText(nameError);
        age_->setErrorText(ageError);
    }
}

} // namespace oravel
