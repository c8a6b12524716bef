/*
 * Shows a table in which each import column gets a destination from a drop-down, and gives the
 * choices back as a mapping. execute fills the table through setMapping, runs the dialog and, when
 * accepted, collects the result through mapping. Table rows, m_columns and m_entries share one
 * index. The two vectors hold the original bytes while the widgets show converted text, so the
 * result is built from the vectors and never from what is displayed.
 */
#include "importers/forms/importcolumnsettingsform.h"

#include "engine/textcodec.h"
#include "ui/contexthelp.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kHelpContext = 4010;

} // namespace

TImportColumnSettingsForm::TImportColumnSettingsForm(QWidget* parent)
    : QDialog(parent, Qt::Tool), m_editor(new QTableWidget(0, 2, this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setObjectName(QStringLiteral("ImportColumnSettingsForm"));
    setWindowTitle(QStringLiteral("Import column settings ...."));
    setSizeGripEnabled(true);
    setHelpContext(this, kHelpContext);
    installHelpKey(this);

    auto* label = new QLabel(QStringLiteral("Associate import columns:"), this);
    label->setBuddy(m_editor);
    m_editor->setObjectName(QStringLiteral("ColumnsEditor"));
    m_editor->setHorizontalHeaderLabels(
        {QStringLiteral("Import column"), QStringLiteral("Destination column")});
    m_editor->verticalHeader()->hide();
    m_editor->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_editor->verticalHeader()->setDefaultSectionSize(20);
    m_editor->setColumnWidth(0, 150);
    m_editor->setColumnWidth(1, 133);
    m_editor->horizontalHeader()->setStretchLastSection(true);
    m_editor->setSelectionMode(QAbstractItemView::SingleSelection);
    // Turns off typing in the text cells; the drop-downs are widgets of their own and still work.
    m_editor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_buttons->button(QDialogButtonBox::Ok)
        ->setToolTip(QStringLiteral("imports with these destinations"));
    m_buttons->button(QDialogButtonBox::Cancel)->setToolTip(QStringLiteral("imports nothing"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_buttons);
    resize(320, 300);
}

// Builds everything anew, so the form can be used again with another number of columns and nothing
// remains of an earlier, cancelled choice.
void TImportColumnSettingsForm::setMapping(const std::vector<ColumnMapping>& mapping,
                                           const std::vector<std::string>& pickList) {
    m_editor->clearContents();
    m_editor->setRowCount(static_cast<int>(mapping.size()));
    // One list per row is made up front, so that m_entries[i] exists when row i is filled.
    m_entries.assign(mapping.size(), {});
    m_columns.clear();
    for (std::size_t i = 0; i < mapping.size(); ++i) {
        const int row = static_cast<int>(i);
        // Kept as bytes because mapping has to return the column name exactly as it came in.
        m_columns.push_back(mapping[i].column);
        auto* name = new QTableWidgetItem(displayString(mapping[i].column));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_editor->setItem(row, 0, name);

        std::vector<std::string>& entries = m_entries[i];
        // Each row has its own copy of the pick list, since the next step may add an entry that
        // belongs to this row alone.
        entries = pickList;
        auto at = std::find(entries.begin(), entries.end(), mapping[i].destination);
        if (at == entries.end()) {
            entries.insert(entries.begin(), mapping[i].destination);
            // The insertion invalidates the iterator, so it is taken again. With the list {A, B}
            // and the destination X, the row gets {X, A, B} and X is selected at index 0; with the
            // destination B, the list stays as it is and index 1 is selected.
            at = entries.begin();
        }
        auto* box = new QComboBox(m_editor);
        box->setObjectName(QStringLiteral("Destination%1").arg(row + 1));
        // Added in the order of entries, so an index in the drop-down is also an index in
        // m_entries[i]. Sorting the box or adding to it elsewhere would make mapping return the
        // wrong destination.
        for (const std::string& entry : entries)
            box->addItem(displayString(entry));
        box->setCurrentIndex(static_cast<int>(at - entries.begin()));
        box->setMaxVisibleItems(20);
        m_editor->setCellWidget(row, 1, box);
    }
}

// Looks up each row's selected index in m_entries. A row without a drop-down, or with an index of
// -1 or beyond its list, gets kNoDestination, so the result has an entry for each column and keeps
// their order.
std::vector<ColumnMapping> TImportColumnSettingsForm::mapping() const {
    std::vector<ColumnMapping> mapping;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const auto* box = qobject_cast<QComboBox*>(m_editor->cellWidget(static_cast<int>(i), 1));
        const int index = box ? box->currentIndex() : -1;
        const std::vector<std::string>& entries = m_entries[i];
        mapping.push_back({m_columns[i], index >= 0 && index < static_cast<int>(entries.size())
                                             ? entries[static_cast<std::size_t>(index)]
                                             : std::string(kNoDestination)});
    }
    return mapping;
}

bool TImportColumnSettingsForm::execute(std::vector<ColumnMapping>& mapping,
                                        const std::vector<std::string>& pickList) {
    setMapping(mapping, pickList);
    // Centred on the desktop, as the window of a tool dialog.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Starts on the destination of the first row; with an empty mapping there is no such cell and
    // nothing is selected.
    m_editor->setCurrentCell(0, 1);
    if (exec() != QDialog::Accepted)
        return false;
    // The parameter hides the method of the same name, hence this->. The caller's vector is
    // assigned only here, after OK.
    mapping = this->mapping();
    return true;
}

MappingDialog TImportColumnSettingsForm::dialog() {
    // The returned function holds a plain pointer to this form, so the form must still exist
    // whenever it is called.
    return [this](std::vector<ColumnMapping>& mapping, const std::vector<std::string>& pickList) {
        return execute(mapping, pickList);
    };
}
