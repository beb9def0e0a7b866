// The whole-number box: keeps its text a plain whole number while the operator types or
// pastes, and shows a zero in place of its empty text while it is not being edited.
#include "app/NumberBox.h"

#include "core/Errors.h"
#include "settings/NumberText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QValidator>

#include <limits>

namespace {

// A text the box may hold: an optional leading "-" and ASCII digits, within the qint64
// range. "" and "-" are allowed as the steps on the way to a number.
bool isWholeNumberText(const QString& text) {
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    if (text.size() == start)
        return true;
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

// The box is being edited while it is its window's focus widget; a window that merely lost
// its activation keeps the box in that state, as does a context menu opened over it.
bool isBeingEdited(const QWidget* box) {
    return box->window()->focusWidget() == box;
}

// Refuses (with a beep) what reaches the text other than through a typed key: pasting,
// dropping, undoing into a foreign text.
class WholeNumberValidator : public QValidator {
public:
    explicit WholeNumberValidator(NumberBox* box) : QValidator(box), m_box(box) {}

    State validate(QString& input, int&) const override {
        if (isWholeNumberText(input) && m_box->keepsToRange(input))
            return Acceptable;
        if (isBeingEdited(m_box))
            QApplication::beep();
        return Invalid;
    }

private:
    NumberBox* m_box;
};

} // namespace

NumberBox::NumberBox(QWidget* parent)
    : QLineEdit(parent), m_minimum(std::numeric_limits<qint64>::min()), m_maximum(std::numeric_limits<qint64>::max()) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_held = text; });
    setValidator(new WholeNumberValidator(this));

    // The zero shown for an empty box is its placeholder; it must look like a typed zero.
    QPalette zeroPalette = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        zeroPalette.setColor(group, QPalette::PlaceholderText, zeroPalette.color(group, QPalette::Text));
    setPalette(zeroPalette);
}

qint64 NumberBox::value() const {
    try {
        return numberBoxValueFromText(text());
    } catch (const AppError&) {
        return 0;
    }
}

void NumberBox::setValue(qint64 value) {
    setText(value == 0 ? QString() : QString::number(value));
}

void NumberBox::setTextFromSettings(const QString& text) {
    setValue(numberBoxValueFromText(text));
}

QString NumberBox::settingsText() const {
    const qint64 number = value();
    return number == 0 ? QString() : QString::number(number);
}

void NumberBox::setRange(qint64 minimum, qint64 maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
}

bool NumberBox::inRange(const QString& text) const {
    if (text.isEmpty() || text == QLatin1String("-"))
        return 0 >= m_minimum && 0 <= m_maximum;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok && number >= m_minimum && number <= m_maximum;
}

// An edit never takes a value inside the range out of it, so that a code the run may write
// stays one while a run lets the operator type; a value loaded from outside may be corrected
// digit by digit.
bool NumberBox::keepsToRange(const QString& candidate) const {
    return inRange(candidate) || !inRange(m_held);
}

void NumberBox::paintEvent(QPaintEvent* event) {
    // Focus changes repaint the box, so settling the placeholder here follows every one of
    // them, including those made while the window is inactive.
    const QString zero = isBeingEdited(this) ? QString() : QStringLiteral("0");
    if (placeholderText() != zero)
        setPlaceholderText(zero);
    QLineEdit::paintEvent(event);
}

void NumberBox::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    bool printable = !typed.isEmpty();
    for (QChar c : typed)
        printable = printable && c.isPrint();
    if (printable) {
        QString candidate = text();
        if (hasSelectedText())
            candidate.replace(selectionStart(), selectedText().size(), typed);
        else
            candidate.insert(cursorPosition(), typed);
        if (!isWholeNumberText(candidate) || !keepsToRange(candidate)) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void NumberBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Leaving the box settles what was typed into the number it stands for: "-" and "000"
    // become the empty zero, "007" becomes "7". A window losing its activation or a popup
    // opening over the box does not count as leaving it.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    const qint64 number = value();
    const QString settled = number == 0 ? QString() : QString::number(number);
    if (text() != settled)
        setValue(number);
}
