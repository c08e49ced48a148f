#pragma once
// A numeric edit with up and down buttons that keeps its value inside its range: a value set
// outside it becomes the nearest bound, and text that is no number reads as the lower bound.
// The step of the buttons and arrow keys is singleStep().

#include <QSpinBox>

namespace platform::ui {

class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // The value of the text as it stands, even while it is being typed: a number outside the
    // range gives the nearest bound, anything else (empty, a lone sign, too many digits) the
    // lower bound. Hides QSpinBox::value, which keeps the last acceptable value instead.
    int value() const;

protected:
    // Leaving the edit rewrites the text to the value it reads as.
    void fixup(QString& input) const override;
};

} // namespace platform::ui
