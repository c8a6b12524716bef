/*
 * Shows the engine's questions and messages as modal boxes over m_parent, converting the texts to
 * QString. Each call returns only once the box is closed.
 */
#include "ui/messageboxes.h"

#include "engine/textcodec.h"

#include <QApplication>
#include <QMessageBox>

// Yes is the default button, so Enter picks it. Any result other than Yes or No is returned as
// Cancel.
Answer MessageBoxes::ask(const std::string& question, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    const auto answer = QMessageBox::question(m_parent, QApplication::applicationDisplayName(),
                                              utf8String(question), buttons, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return Answer::Yes;
    if (answer == QMessageBox::No)
        return Answer::No;
    return Answer::Cancel;
}

void MessageBoxes::showMessage(const std::string& text) {
    QMessageBox::warning(m_parent, QApplication::applicationDisplayName(), utf8String(text));
}

// The box is built by hand because the static helpers take no detailed text.
void MessageBoxes::showDetailedMessage(const std::string& text, const std::string& detail) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), utf8String(text),
                    QMessageBox::Ok, m_parent);
    box.setDetailedText(utf8String(detail));
    box.exec();
}
