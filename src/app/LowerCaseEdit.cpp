// The lower-case text box. Every way text reaches a QLineEdit (typing, pasting, dropping,
// setText) passes its validator, so the validator is where the text is lowered.
#include "app/LowerCaseEdit.h"

#include <QValidator>

namespace {

class LowerCaseValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override {
        // Some characters lower to a different number of code units, so the cursor is put
        // after the lowered form of what stood before it.
        const QString lowered = input.toLower();
        if (lowered != input) {
            position = int(input.left(position).toLower().size());
            input = lowered;
        }
        return Acceptable;
    }
};

} // namespace

LowerCaseEdit::LowerCaseEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new LowerCaseValidator(this));
}
