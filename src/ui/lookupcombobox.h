#pragma once
// The drop-down that edits lookup cells: its items are the keys of the target
// table shown by their looked-up values. Typing selects by prefix: letters are
// collected in upper case, backspace removes the last one, and the first item
// whose shown value begins with the typed text becomes the selected one.

#include <QComboBox>

class LookupComboBox final : public QComboBox {
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget* parent = nullptr);

    // Items as (key, shown value) pairs; clears the typed text.
    void setItems(const QList<QPair<QString, QString>>& items);
    void selectKey(const QString& key);
    QString selectedKey() const;
    const QString& typedText() const { return m_typed; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SelectByPrefix();

    QString m_typed;
};
