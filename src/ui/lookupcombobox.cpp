/*
 * Fills a drop-down with keys and their shown values and selects an item by key or by typed
 * prefix. Key presses edit m_typed and then run the prefix search over the shown texts.
 */
#include "ui/lookupcombobox.h"

#include <QKeyEvent>

LookupComboBox::LookupComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setObjectName("LookUpCombobox");
}

void LookupComboBox::setItems(const QList<QPair<QString, QString>>& items) {
    m_typed.clear();
    clear();
    for (const auto& [key, shown] : items)
        addItem(shown, key);
}

// An unknown key gives index -1, which clears the selection; selectedKey() then returns an empty
// string.
void LookupComboBox::selectKey(const QString& key) {
    setCurrentIndex(findData(key));
}

QString LookupComboBox::selectedKey() const {
    return currentData().toString();
}

void LookupComboBox::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (event->key() == Qt::Key_Backspace) {
        m_typed.chop(1);
        SelectByPrefix();
        event->accept();
        return;
    }
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 126 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        m_typed += text.toUpper();
        SelectByPrefix();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// Typing "s" makes m_typed "S", which finds "Sports" and "snooker" alike, the earlier item
// winning. Without a match the selection and the typed text both stay.
void LookupComboBox::SelectByPrefix() {
    if (m_typed.isEmpty())
        return;
    for (int i = 0; i < count(); ++i) {
        // ASCII folding only, as everywhere in the catalogue.
        QString shown = itemText(i);
        for (QChar& c : shown)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 32);
        if (shown.startsWith(m_typed)) {
            setCurrentIndex(i);
            return;
        }
    }
}
