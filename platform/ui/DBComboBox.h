#pragma once
// A drop-down list that holds only its items: its value is one of them, or empty while none
// is chosen. Typing jumps to the item that starts with the typed letters; other text is
// refused. The data-aware grid uses it as the editor of a column with items.

#include <QComboBox>
#include <QString>
#include <QStringList>

namespace platform::ui {

class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    QStringList items() const;
    // True for exactly one of the items (case counts).
    bool accepts(const QString& text) const;

    // The chosen item; empty while none is chosen.
    QString value() const;
    // Chooses the item equal to text, or no item for empty text; any other text is refused
    // (false) and the value stays.
    bool setValue(const QString& text);
};

} // namespace platform::ui
