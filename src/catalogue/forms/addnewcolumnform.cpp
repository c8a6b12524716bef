/*
 * Builds the dialog in code and adds the column it asks for. OK passes the typed name and the
 * chosen type to addNewColumn, which checks the name against the table's columns, adds the column
 * and emits columnAdded. setTable has to be called first, since without a table nothing is added.
 */
#include "catalogue/forms/addnewcolumnform.h"

#include "engine/databasegrid.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "ui/contexthelp.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kHelpContext = 4001;
}

Taddnewcolumnform::Taddnewcolumnform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("addnewcolumnform"));
    setWindowTitle(QStringLiteral("add new user column..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setHelpContext(this, kHelpContext);
    installHelpKey(this);

    auto* prompt = new QLabel(
        QStringLiteral("Please enter a name for the new column and select the type:"), this);
    prompt->setObjectName(QStringLiteral("PromptLabel"));

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("NameEdit"));

    auto* typeGroup = new QGroupBox(QStringLiteral("select type:"), this);
    typeGroup->setObjectName(QStringLiteral("TypeRadioGroup"));
    m_textButton = new QRadioButton(QStringLiteral("Text"), typeGroup);
    m_textButton->setObjectName(QStringLiteral("TextRadioButton"));
    m_numberButton = new QRadioButton(QStringLiteral("Number"), typeGroup);
    m_numberButton->setObjectName(QStringLiteral("NumberRadioButton"));
    // Radio buttons with the same parent exclude each other, so one of the two is checked from
    // here on and selectedType needs to look at only one.
    m_textButton->setChecked(true);
    auto* typeLayout = new QVBoxLayout(typeGroup);
    typeLayout->addWidget(m_textButton);
    typeLayout->addWidget(m_numberButton);

    auto* okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_nameEdit);
    layout->addWidget(typeGroup);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &Taddnewcolumnform::okClicked);
}

std::string Taddnewcolumnform::selectedType() const {
    return m_numberButton->isChecked() ? "Number" : "Text";
}

bool Taddnewcolumnform::addNewColumn(const std::string& name, const std::string& type) {
    std::string column = name;
    // Done before the test for an empty name, so a name made only of "|" adds nothing.
    std::erase(column, '|');
    if (column.empty() || !m_table)
        return false;
    // The bars around both sides make only whole names match: in "|NAME|TYPE|", "name" is found as
    // "|NAME|", but "Nam" is not, as "|NAM|" does not occur.
    const std::string columns = upperCaseAscii("|" + m_table->DatabaseColumns() + "|");
    if (columns.find(upperCaseAscii("|" + column + "|")) != std::string::npos) {
        programUserInterface().showMessage("Column " + column + " is already in use!");
        return false;
    }
    // The column is added before the signal, so receivers already find it in the table.
    m_table->AddColumn(column, type);
    Q_EMIT columnAdded();
    return true;
}

void Taddnewcolumnform::okClicked() {
    addNewColumn(cellBytes(m_nameEdit->text()), selectedType());
    accept();
}

void Taddnewcolumnform::showEvent(QShowEvent* event) {
    // Every opening asks for a new column: no name yet, Text chosen.
    if (!event->spontaneous()) {
        m_nameEdit->clear();
        m_textButton->setChecked(true);
        m_nameEdit->setFocus();
    }
    QDialog::showEvent(event);
}
