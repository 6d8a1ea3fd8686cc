#pragma once

#include "engine/person.h"
#include "ui/hover.h"
#include "ui/localizations.h"

#include <functional>
#include <optional>

class QLabel;

namespace oravel {

class AppBar;
class Button;
class IconLabel;
class TextField;

// One of the two sex tiles: the sex's colour as a light fill, a thick border and the colour of icon
// and text while selected; the surface, a faint border and dimmed white otherwise.
class SexTile : public TapArea {
    Q_OBJECT
public:
    SexTile(Sex sex, QWidget* parent = nullptr);

    Sex sex() const { return sex_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Sex sex_;
    bool selected_ = false;
    IconLabel* icon_;
    QLabel* label_;
};

// The first screen of an examination: name, sex, age and main complaints. The entries are checked
// only when the button is pressed; a valid entry becomes a Person, goes into currentPerson and is
// handed to onSubmit. The form never navigates forward itself and stays below what follows.
class PersonFormScreen : public LocalizedWidget {
    Q_OBJECT
public:
    explicit PersonFormScreen(std::function<void(const Person&)> onSubmit, QWidget* parent = nullptr);

    // The submit button's action.
    void submitPersonForm();

    TextField* nameField() const { return name_; }
    TextField* ageField() const { return age_; }
    TextField* complaintsField() const { return complaints_; }
    SexTile* maleTile() const { return male_; }
    SexTile* femaleTile() const { return female_; }
    Button* submitButton() const { return submit_; }
    Sex sex() const { return sex_; }

protected:
    void retranslate() override;

private:
    void selectSex(Sex sex);
    // Runs both field rules on these texts and shows their messages; true when both pass.
    bool validate(const QString& name, const QString& age);

    std::function<void(const Person&)> onSubmit_;
    Sex sex_ = Sex::male;
    // The entries of the last validation, so their messages can be shown again in a new language.
    std::optional<QString> validatedName_;
    std::optional<QString> validatedAge_;

    AppBar* appBar_;
    QLabel* headerTitle_;
    QLabel* headerText_;
    QLabel* nameLabel_;
    TextField* name_;
    QLabel* sexLabel_;
    SexTile* male_;
    SexTile* female_;
    QLabel* ageLabel_;
    TextField* age_;
    QLabel* complaintsLabel_;
    TextField* complaints_;
    Button* submit_;
    QLabel* note_;
};

} // namespace oravel
