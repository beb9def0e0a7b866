// Text box that turns every character to lower case, typed or set.
#pragma once

#include <QLineEdit>

class LowerCaseEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LowerCaseEdit(QWidget* parent = nullptr);
};
