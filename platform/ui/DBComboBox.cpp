/*
 * Keeps a non-editable QComboBox whose value is one of its items or empty. setItems replaces the
 * list and leaves nothing chosen. accepts and setValue match by exact, case-sensitive text.
 */
#include "platform/ui/DBComboBox.h"

namespace platform::ui {

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent)
{
    // A list, not an edit: there is no place to type text outside the items.
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
}

void DBComboBox::setItems(const QStringList& items)
{
    clear();
    addItems(items);
    // Adding items to an empty list makes the first one current; -1 restores the empty value.
    setCurrentIndex(-1);
}

QStringList DBComboBox::items() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i) list << itemText(i);
    return list;
}

bool DBComboBox::accepts(const QString& text) const
{
    return findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

QString DBComboBox::value() const { return currentIndex() < 0 ? QString() : currentText(); }

bool DBComboBox::setValue(const QString& text)
{
    if (text.isEmpty()) {
        setCurrentIndex(-1);
        return true;
    }
    int at = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Unknown text is refused and leaves the current choice untouched.
    if (at < 0) return false;
    setCurrentIndex(at);
    return true;
}

} // namespace platform::ui
