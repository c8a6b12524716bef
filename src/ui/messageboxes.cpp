#include "ui/messageboxes.h"

#include <QApplication>
#include <QMessageBox>

TAnswer TMessageBoxes::Ask(const std::string& question, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    const auto answer =
        QMessageBox::question(m_parent, QApplication::applicationDisplayName(),
                              QString::fromStdString(question), buttons, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return TAnswer::Yes;
    if (answer == QMessageBox::No)
        return TAnswer::No;
    return TAnswer::Cancel;
}

void TMessageBoxes::ShowMessage(const std::string& text) {
    QMessageBox::warning(m_parent, QApplication::applicationDisplayName(),
                         QString::fromStdString(text));
}

void TMessageBoxes::ShowDetailedMessage(const std::string& text, const std::string& detail) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QString::fromStdString(text), QMessageBox::Ok, m_parent);
    box.setDetailedText(QString::fromStdString(detail));
    box.exec();
}
