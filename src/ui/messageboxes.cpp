/*
 * Turns the engine's questions and warnings into modal Qt message boxes and maps the clicked
 * button back to an Answer or an index. Each box is titled with the application's display name,
 * placed over m_parent and given its texts through utf8String. The calls block until the box is
 * closed, so a caller can act on the result at once.
 */
#include "ui/messageboxes.h"

#include "engine/textcodec.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

Answer MessageBoxes::ask(const std::string& question, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    // Yes is the default button, so Enter agrees.
    const auto answer = QMessageBox::question(m_parent, QApplication::applicationDisplayName(),
                                              utf8String(question), buttons, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return Answer::Yes;
    if (answer == QMessageBox::No)
        return Answer::No;
    // With Cancel offered, Escape or closing the box ends here; with only Yes and No, Qt takes No
    // as the escape button.
    return Answer::Cancel;
}

Answer MessageBoxes::askBeforeLosingWork(const std::string& question) {
    // Unlike in ask, No is the default, so a hasty Enter refuses.
    const auto answer = QMessageBox::question(m_parent, QApplication::applicationDisplayName(),
                                              utf8String(question),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void MessageBoxes::showMessage(const std::string& text) {
    QMessageBox::warning(m_parent, QApplication::applicationDisplayName(), utf8String(text));
}

void MessageBoxes::showDetailedMessage(const std::string& text, const std::string& detail) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), utf8String(text),
                    QMessageBox::Ok, m_parent);
    box.setDetailedText(utf8String(detail));
    box.exec();
}

// Returns the zero-based position in answers, or -1 for Cancel and Escape: with two answers, the
// second gives 1.
int MessageBoxes::choose(const std::string& question, const std::vector<std::string>& answers) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    utf8String(question), QMessageBox::NoButton, m_parent);
    // Kept in the order of answers, whatever order the box shows them in, so the position found
    // below is the index to return.
    std::vector<QAbstractButton*> buttons;
    for (const std::string& answer : answers)
        buttons.push_back(box.addButton(utf8String(answer), QMessageBox::AcceptRole));
    // Enter, like Escape, chooses nothing: every answer gives something up.
    QAbstractButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);
    box.setDefaultButton(qobject_cast<QPushButton*>(cancel));
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    return -1;
}
