// Whole-number box (empresa, usuario, tipomovimento): right-aligned, takes only keys that
// keep its text a whole number (a refused key beeps), shows "0" while unfocused when its
// value is 0 though its text is then empty.
#pragma once

#include <QLineEdit>

class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(QWidget* parent = nullptr);

    // The whole number read from the current text; 0 for empty or unreadable text.
    qint64 value() const;
    // Sets the value; 0 leaves the text empty.
    void setValue(qint64 value);
    // Sets the box from settings text (see numberBoxValueFromText); throws AppError.
    void setTextFromSettings(const QString& text);
    // The text saved to the settings: the number in decimal, "" when it is 0.
    QString settingsText() const;
    // Typing and pasting may not take the value out of minimum..maximum (a refused key beeps);
    // a value already outside (set from the settings) can still be edited back. Unlimited
    // (the qint64 range) unless set.
    void setRange(qint64 minimum, qint64 maximum);
    // Whether an edit to `candidate` keeps to the range, from the text the box holds now.
    bool keepsToRange(const QString& candidate) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void focusOutEvent(QFocusEvent* event) override;
    bool inRange(const QString& text) const;

    qint64 m_minimum;
    qint64 m_maximum;
    QString m_held; // the text before the edit being validated
};
