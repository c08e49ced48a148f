/*
 * Reads the text through the box's locale and clamps it into the range, both for value() and for
 * the text that fixup writes back.
 */
#include "platform/ui/SpinEdit.h"

#include <QLocale>

#include <algorithm>

namespace platform::ui {
namespace {

int ReadValue(const QSpinBox& box, const QString& text)
{
    bool ok = false;
    int number = box.locale().toInt(text.trimmed(), &ok);
    // With a range of 1 to 10, "15" reads as 10 and "abc" as 1.
    if (!ok) return box.minimum();
    return std::clamp(number, box.minimum(), box.maximum());
}

} // namespace

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {}

int SpinEdit::value() const { return ReadValue(*this, cleanText()); }

void SpinEdit::fixup(QString& input) const
{
    QString text = input;
    if (!prefix().isEmpty() && text.startsWith(prefix())) text.remove(0, prefix().size());
    if (!suffix().isEmpty() && text.endsWith(suffix())) text.chop(suffix().size());
    input = textFromValue(ReadValue(*this, text));
}

} // namespace platform::ui
