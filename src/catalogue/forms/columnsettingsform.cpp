/*
 * Shows the columns of one table in two lists and turns clicks there into added or deleted
 * columns. fillLists() rebuilds both lists from the table, so the table is the only record of
 * which columns exist and the check marks merely mirror it. Ticking, unticking and "&Delete"
 * change the table at once, and OK only closes the dialog. Both ways of deleting go through
 * deleteColumnAsked(), which holds the question about losing data. setTable() has to come first:
 * without a table the lists stay empty and the handlers for ticking and deleting return early.
 */
#include "catalogue/forms/columnsettingsform.h"

#include "catalogue/catalogcolumns.h"
#include "catalogue/forms/addnewcolumnform.h"
#include "engine/databasegrid.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "ui/contexthelp.h"

#include <QByteArray>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

namespace {

constexpr int kHelpContext = 4000;

// The standard columns every catalogue needs: they cannot be switched off.
const std::string kFixedColumns = "ID|Directory|File name|Archive|#";

const char* const kEraseWarning =
    "Unselecting the column will erase the whole data in it.\r\nDo you wish to proceed?";

// An entry of either list: name, ", " and type.
std::string entryText(const std::string& name, const std::string& type) {
    // deleteSelectedUserColumn() takes this text apart again at the last ", ", so the two must
    // change together.
    return name + ", " + type;
}

// The entry's bytes travel with it, so that a name that is not UTF-8 comes
// back unchanged.
QListWidgetItem* newEntry(QListWidget* list, const std::string& text) {
    // Passing the list to the constructor appends the item and makes the list its owner; clear()
    // deletes it.
    auto* item = new QListWidgetItem(displayString(text), list);
    item->setData(Qt::UserRole, QByteArray::fromStdString(text));
    return item;
}

} // namespace

Tcolumnsettingsform::Tcolumnsettingsform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("columnsettingsform"));
    setWindowTitle(QStringLiteral("Column settings ..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setHelpContext(this, kHelpContext);
    installHelpKey(this);

    auto* fixedLabel = new QLabel(QStringLiteral("Select standard columns:"), this);
    m_fixedColumns = new QListWidget(this);
    m_fixedColumns->setObjectName(QStringLiteral("FixedColumnsCheckListBox"));
    fixedLabel->setBuddy(m_fixedColumns);

    auto* userLabel = new QLabel(QStringLiteral("Add/delete user columns:"), this);
    m_userColumns = new QListWidget(this);
    m_userColumns->setObjectName(QStringLiteral("UserColumnsListBox"));
    userLabel->setBuddy(m_userColumns);

    m_addButton = new QPushButton(QStringLiteral("&Add"), this);
    m_addButton->setObjectName(QStringLiteral("AddButton"));
    m_addButton->setToolTip(QStringLiteral("Adds a new user column"));
    // Without this the button would become the default while it has the focus, and Enter would
    // press it instead of OK.
    m_addButton->setAutoDefault(false);
    m_deleteButton = new QPushButton(QStringLiteral("&Delete"), this);
    m_deleteButton->setObjectName(QStringLiteral("DeleteButton"));
    m_deleteButton->setToolTip(QStringLiteral("Deletes the selected user column"));
    m_deleteButton->setAutoDefault(false);
    m_deleteButton->setEnabled(false);
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);

    auto* userButtons = new QHBoxLayout;
    userButtons->addWidget(m_addButton);
    userButtons->addWidget(m_deleteButton);
    userButtons->addStretch();

    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(okButton);

    auto* layout = new QGridLayout(this);
    layout->addWidget(fixedLabel, 0, 0);
    layout->addWidget(userLabel, 0, 1);
    layout->addWidget(m_fixedColumns, 1, 0, 2, 1);
    layout->addWidget(m_userColumns, 1, 1);
    layout->addLayout(userButtons, 2, 1);
    layout->addLayout(okRow, 3, 0, 1, 2);
    layout->setRowStretch(1, 1);

    m_addForm = new Taddnewcolumnform(this);

    // itemChanged also fires when the program changes an item, hence the m_filling test in the
    // handler and the signal blocker where a tick is put back.
    connect(m_fixedColumns, &QListWidget::itemChanged, this,
            &Tcolumnsettingsform::standardEntryChanged);
    connect(m_userColumns, &QListWidget::itemSelectionChanged, this,
            &Tcolumnsettingsform::updateDeleteButton);
    connect(m_addButton, &QPushButton::clicked, this, &Tcolumnsettingsform::addClicked);
    connect(m_deleteButton, &QPushButton::clicked, this,
            &Tcolumnsettingsform::deleteSelectedUserColumn);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_addForm, &Taddnewcolumnform::columnAdded, this, [this] {
        fillLists();
        Q_EMIT columnsChanged();
    });
}

void Tcolumnsettingsform::setTable(TDatabaseGrid& games) {
    m_table = &games;
    m_addForm->setTable(games);
    fillLists();
}

void Tcolumnsettingsform::fillLists() {
    // Setting flags and check marks below emits itemChanged for each entry; the flag keeps
    // standardEntryChanged() from taking that for the user's clicks.
    m_filling = true;
    m_fixedColumns->clear();
    m_userColumns->clear();
    if (m_table) {
        const int standardCount = FieldCount(StandardColumnNames, '|');
        // Fields count from 1, and names and types are parallel lists: field i of one belongs to
        // field i of the other.
        for (int i = 1; i <= standardCount; ++i) {
            const std::string name = GetField(StandardColumnNames, i, '|');
            QListWidgetItem* item =
                newEntry(m_fixedColumns, entryText(name, GetField(StandardColumnTypes, i, '|')));
            int index = 0;
            Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
            // A column from kFixedColumns stays without ItemIsEnabled, so its check mark is
            // visible but can't be toggled.
            if (!FindField(kFixedColumns, name, index, false, '|'))
                flags |= Qt::ItemIsEnabled;
            item->setFlags(flags);
            item->setCheckState(m_table->ColumnIndex(name) >= 0 ? Qt::Checked : Qt::Unchecked);
        }
        const int columnCount = FieldCount(m_table->DatabaseColumns(), '|');
        for (int col = 0; col < columnCount; ++col) {
            const std::string& name = m_table->columnName(col);
            if (!name.empty() && !isStandardColumn(name))
                newEntry(m_userColumns, entryText(name, m_table->ColumnType(col)));
        }
    }
    m_filling = false;
    // Clearing the lists dropped the selection, so "&Delete" goes grey until an entry is selected
    // again.
    updateDeleteButton();
}

void Tcolumnsettingsform::standardEntryChanged(QListWidgetItem* item) {
    if (m_filling || !m_table)
        return;
    // Rows count from 0 and fields from 1: row 2 is field 3. This holds only while fillLists()
    // adds the standard columns in list order, without skipping or sorting.
    const int entry = m_fixedColumns->row(item) + 1;
    const std::string name = GetField(StandardColumnNames, entry, '|');
    const bool present = m_table->ColumnIndex(name) >= 0;
    if (item->checkState() == Qt::Checked) {
        // The signal reports other item changes too, so the check mark is compared with the table,
        // and nothing happens when the two already agree.
        if (present)
            return;
        m_table->AddColumn(name, GetField(StandardColumnTypes, entry, '|'));
        ApplyColumnRoles(*m_table);
        Q_EMIT columnsChanged();
    } else if (present) {
        if (deleteColumnAsked(name)) {
            Q_EMIT columnsChanged();
        } else {
            // Putting the tick back would emit itemChanged and enter this handler again.
            const QSignalBlocker blocker(m_fixedColumns);
            item->setCheckState(Qt::Checked);
        }
    }
}

bool Tcolumnsettingsform::deleteColumnAsked(const std::string& name) {
    // Needs m_table to be set, which both callers check. An empty column goes without a question,
    // since there is no data to lose.
    if (!m_table->IsColumnEmpty(name) &&
        programUserInterface().ask(kEraseWarning, false) != Answer::Yes)
        return false;
    m_table->DeleteColumn(name);
    return true;
}

bool Tcolumnsettingsform::deleteSelectedUserColumn() {
    const QList<QListWidgetItem*> selected = m_userColumns->selectedItems();
    if (!m_table || selected.isEmpty())
        return false;
    const std::string text = selected.first()->data(Qt::UserRole).toByteArray().toStdString();
    // The position is used as counting from 1, with 0 for no match: in "Year, Text" it is 5, and
    // substr(0, 4) gives "Year". Searching from the end keeps a name that contains ", " itself
    // whole, as long as the type has none.
    const int separator = LastPos(", ", text);
    const std::string name = separator > 0 ? text.substr(0, separator - 1) : text;
    if (!deleteColumnAsked(name)) {
        updateDeleteButton();
        return false;
    }
    // The lists are rebuilt before the signal goes out, so a receiver that looks at the dialog
    // finds it matching the table.
    fillLists();
    Q_EMIT columnsChanged();
    return true;
}

void Tcolumnsettingsform::updateDeleteButton() {
    m_deleteButton->setEnabled(!m_userColumns->selectedItems().isEmpty());
}

void Tcolumnsettingsform::addClicked() {
    // Window-modal without a nested event loop; its "&OK" reports through columnAdded().
    m_addForm->open();
}

void Tcolumnsettingsform::showEvent(QShowEvent* event) {
    // The table may have been replaced since the dialog was last shown.
    if (!event->spontaneous())
        fillLists();
    QDialog::showEvent(event);
}
