/*
 * Lets the user edit the extension table, with the known formats and a preview of the resulting
 * command shown beside it. Edits go straight into the ApplicationAssociations object, not into a
 * copy, so a snapshot taken when the host dialog opens is what Cancel puts back, while accepting
 * the dialog writes the table to the settings. The table reports selections and edits through
 * callbacks, and these refresh the preview and the delete action. The variable menu and the cell
 * button are further ways to fill a cell: they write into the table or into the cell's open
 * editor.
 */
#include "launch/forms/executionoptionsform.h"

#include "engine/textcodec.h"
#include "engine/velmora.h"
#include "formats/supportedfilelist.h"
#include "launch/executing.h"
#include "ui/contexthelp.h"
#include "ui/databasegridview.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace {

// Captions and patterns alternate, separated by "|". The "All files" pair has to stay last,
// because the file dialog preselects the last filter.
const char* const kApplicationFilter =
    "Executable files (*.exe)|*.exe|Command files (*.com)|*.com|All files (*.*)|*.*";

QString bytesText(std::string_view bytes) {
    return displayString(bytes);
}

// Letters typed into the "Extension" column come out in capitals.
class UpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place and accepts it, so no input is refused: typing "tap" leaves "TAP"
    // in the line.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// The "Extension" column: painted as the grid paints every cell, edited in a
// line that turns letters into capitals.
class ExtensionDelegate final : public QStyledItemDelegate {
public:
    // Holds the grid's delegate by reference, so that delegate must live as long as this one is
    // used for painting.
    ExtensionDelegate(QStyledItemDelegate& gridDelegate, QObject* parent)
        : QStyledItemDelegate(parent), m_gridDelegate(gridDelegate) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        m_gridDelegate.paint(painter, option, index);
    }
    // The editor comes from the standard Qt delegate, not from the grid's one. The validator is a
    // child of the line and goes with it when editing ends; an editor that is not a QLineEdit is
    // returned unchanged.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setValidator(new UpperCaseValidator(line));
        }
        return editor;
    }

private:
    QStyledItemDelegate& m_gridDelegate;
};

// The icon theme is asked first by name; when it has no such icon, the widget style's standard
// picture is used.
QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback, const QWidget* widget) {
    return QIcon::fromTheme(utf8String(name), widget->style()->standardIcon(fallback));
}

} // namespace

// Makes its own associations and passes them to the other constructor by reference. A delegating
// constructor cannot initialize members itself, so ownership is taken in the body, once the other
// constructor has set up m_ownAssociations.
TExecutionOptionsForm::TExecutionOptionsForm(QWidget* parent)
    : TExecutionOptionsForm(*new ApplicationAssociations, parent) {
    m_ownAssociations.reset(&m_associations);
}

// Works on associations owned by the caller, which must outlive the form. The order matters:
// widgets and actions are made first, then the callbacks that use them are set, and only then are
// the settings loaded and a cell selected.
TExecutionOptionsForm::TExecutionOptionsForm(ApplicationAssociations& associations, QWidget* parent)
    : QWidget(parent), m_associations(associations) {
    setObjectName(QStringLiteral("ExecutionOptionsForm"));
    setHelpContext(this, kHelpContext);

    m_applicationsGrid = new DatabaseGridView(m_associations.ApplicationsTable(), this);
    m_applicationsGrid->setObjectName(QStringLiteral("ApplicationsTable"));
    // The columns have fixed roles here; the Extension column has its own editor.
    m_applicationsGrid->setColumnMoving(false);
    m_applicationsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_applicationsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The column is looked up by name, not by a fixed number. The view does not take ownership of
    // a column delegate, so the grid is also given as its parent.
    m_applicationsGrid->setItemDelegateForColumn(
        m_associations.ApplicationsTable().ColumnIndex(kExtensionColumn),
        new ExtensionDelegate(m_applicationsGrid->delegate(), m_applicationsGrid));
    QToolButton& button = m_applicationsGrid->cellButton();
    button.setObjectName(QStringLiteral("searchfolder_button"));
    button.setToolTip(QStringLiteral("choose a file/directory"));

    m_formatsGrid = new DatabaseGridView(m_associations.SpectrumFormatsTable(), this);
    m_formatsGrid->setObjectName(QStringLiteral("SpectrumFormatsTable"));
    m_formatsGrid->setColumnMoving(false);
    m_formatsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The formats table is for looking things up: without edit triggers the user cannot open an
    // editor in it.
    m_formatsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_formatsGrid->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    m_previewLabel = new QLabel(this);
    m_previewLabel->setObjectName(QStringLiteral("PreviewLabel"));
    // Plain text keeps characters such as "<" or "&" in a command from being read as markup.
    m_previewLabel->setTextFormat(Qt::PlainText);
    m_previewLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Must come after the applications grid is made, since the variable action is added to it, and
    // before the button loop, which uses the three actions.
    createActions();

    auto* buttons = new QHBoxLayout;
    for (QAction* action : {AddRecordAction, CopyRecordAction, DeleteAction}) {
        auto* actionButton = new QToolButton(this);
        // The button follows its default action, so disabling DeleteAction for row 1 also greys
        // out its button.
        actionButton->setDefaultAction(action);
        actionButton->setObjectName(action->objectName() + QStringLiteral("Button"));
        buttons->addWidget(actionButton);
    }
    buttons->addStretch();

    auto* applicationsLabel = new QLabel(QStringLiteral("&Applications:"), this);
    applicationsLabel->setBuddy(m_applicationsGrid);
    auto* previewCaption = new QLabel(QStringLiteral("Preview:"), this);
    auto* preview = new QHBoxLayout;
    preview->addWidget(previewCaption);
    preview->addWidget(m_previewLabel, 1);
    auto* formatsLabel = new QLabel(QStringLiteral("Known file &formats:"), this);
    formatsLabel->setBuddy(m_formatsGrid);

    m_fallbackEdit = new QLineEdit(this);
    m_fallbackEdit->setObjectName(QStringLiteral("FallbackEmulatorsEdit"));
    m_fallbackEdit->setToolTip(QStringLiteral(
        "emulators tried in this order when neither a line above nor the desktop names an "
        "application for a tape, snapshot or disk file (program names separated by \";\")"));
    auto* fallbackLabel = new QLabel(QStringLiteral("Fallback &emulators:"), this);
    fallbackLabel->setBuddy(m_fallbackEdit);
    auto* fallback = new QHBoxLayout;
    fallback->addWidget(fallbackLabel);
    fallback->addWidget(m_fallbackEdit, 1);
    // textEdited comes from typing but not from setText, so loading or reverting the list does not
    // write it back through this handler.
    connect(m_fallbackEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_associations.setFallbackEmulators(utf8Bytes(text));
        // The list has no row of its own, so the preview of the current row is built again;
        // std::max keeps the row at 1 or above.
        UpdatePreview(std::max(1, m_associations.ApplicationsTable().Row()));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(applicationsLabel);
    layout->addLayout(buttons);
    layout->addWidget(m_applicationsGrid, 3);
    layout->addLayout(preview);
    layout->addLayout(fallback);
    layout->addWidget(formatsLabel);
    layout->addWidget(m_formatsGrid, 2);

    // This and ChooseStartDirectory are replaceable function members. An empty result means that
    // the user cancelled, and the cell then stays as it is.
    ChooseApplicationFile = [this](const QString& current) {
        QFileDialog dialog(this, QStringLiteral("Choose the application"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(applicationNameFilters());
        // Programs here have no extension: the list starts with every file.
        dialog.selectNameFilter(applicationNameFilters().constLast());
        // A cell may hold a placeholder such as "[AppLongFilePath]", which is not an absolute
        // path; the dialog then opens in its default folder with nothing selected.
        if (!current.isEmpty() && QFileInfo(current).isAbsolute()) {
            dialog.setDirectory(QFileInfo(current).absolutePath());
            dialog.selectFile(current);
        }
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    ChooseStartDirectory = [this](const QString& current) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Select directory"), current);
    };

    m_associations.OnCellSelected = [this](int col, int row) { cellSelected(col, row); };
    m_associations.OnRowEdited = [this](int row) {
        // The preview belongs to the selected row, so a change in another row must not replace it.
        if (row == m_associations.ApplicationsTable().Row()) {
            UpdatePreview(row);
        }
    };
    connect(m_applicationsGrid, &DatabaseGridView::cellButtonClicked, this,
            &TExecutionOptionsForm::cellButtonClicked);
    connect(m_applicationsGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) {
                const QModelIndex index = m_applicationsGrid->indexAt(position);
                if (!index.isValid()) {
                    return;
                }
                // The menu is built for the current cell, so the cell under the pointer has to
                // become current first. Otherwise the variable would go into the cell selected
                // before.
                m_applicationsGrid->setCurrentIndex(index);
                showInsertVariableMenu();
            });

    // When no settings are found the table stays as it was, so the result needs no check. The line
    // edit is not bound to the associations and is filled by hand.
    m_associations.LoadAssociations();
    m_fallbackEdit->setText(utf8String(m_associations.fallbackEmulators()));
    m_associations.ApplicationsTable().SelectCell(0, 1);
    UpdatePreview(1);
    // Comes last, so that the first snapshot holds the loaded table rather than the bare defaults.
    rememberState();
}

// The callbacks capture this form, and associations passed in by the caller can outlive it.
// Clearing them keeps the table from calling into a destroyed form.
TExecutionOptionsForm::~TExecutionOptionsForm() {
    m_associations.OnCellSelected = nullptr;
    m_associations.OnRowEdited = nullptr;
    // The views observe the tables, which go with this object's members, before
    // QWidget would delete its children.
    delete m_applicationsGrid;
    delete m_formatsGrid;
}

bool TExecutionOptionsForm::save() {
    return m_associations.SaveAssociations();
}

void TExecutionOptionsForm::rememberState() {
    m_remembered = m_associations.state();
}

// Restores rows and fallback list together. The selected row may no longer exist afterwards, so
// the selection returns to the standard row, and the preview and line edit are refreshed
// explicitly.
void TExecutionOptionsForm::revertToRememberedState() {
    m_associations.restoreState(m_remembered);
    m_fallbackEdit->setText(utf8String(m_associations.fallbackEmulators()));
    m_associations.ApplicationsTable().SelectCell(0, 1);
    UpdatePreview(1);
}

void TExecutionOptionsForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the dialog opens, what it shows is what Cancel goes back to.
    auto* dialog = qobject_cast<QDialog*>(window());
    // The page learns its dialog only once it is shown inside one. Comparing with m_hostDialog
    // makes the connections once per dialog; without it, each return to this page would add
    // another pair and take a new snapshot, losing what Cancel should restore.
    if (dialog != nullptr && dialog != m_hostDialog) {
        m_hostDialog = dialog;
        dialog->installEventFilter(this);
        rememberState();
        // After accepting, the current state becomes the snapshot, so cancelling later does not
        // undo accepted edits.
        connect(dialog, &QDialog::accepted, this, [this] {
            save();
            rememberState();
        });
        connect(dialog, &QDialog::rejected, this, &TExecutionOptionsForm::revertToRememberedState);
    }
}

bool TExecutionOptionsForm::eventFilter(QObject* watched, QEvent* event) {
    // The dialog opens again: switching to another page and back does not count.
    if (watched == m_hostDialog && event->type() == QEvent::Show) {
        rememberState();
    }
    // The event is only observed here: the base class result lets the dialog go on handling its
    // own Show.
    return QWidget::eventFilter(watched, event);
}

void TExecutionOptionsForm::createActions() {
    // The one text serves as caption, tool tip and status tip. The object name also matters,
    // because the constructor derives the button's name from it by appending "Button".
    const auto make = [this](const char* name, const char* text, QStyle::StandardPixmap fallback,
                             const char* iconName) {
        auto* action = new QAction(themeIcon(iconName, fallback, this), utf8String(text), this);
        action->setObjectName(utf8String(name));
        action->setToolTip(action->text());
        action->setStatusTip(action->text());
        setHelpContext(action, kHelpContext);
        return action;
    };
    AddRecordAction = make("AddRecordAction", "adds a new line to the applications list",
                           QStyle::SP_FileIcon, "list-add");
    connect(AddRecordAction, &QAction::triggered, this, &TExecutionOptionsForm::AddRecord);
    CopyRecordAction =
        make("CopyRecordAction",
             "copy application, parameters and start directory from current line into a new line",
             QStyle::SP_FileDialogNewFolder, "edit-copy");
    connect(CopyRecordAction, &QAction::triggered, this, &TExecutionOptionsForm::copyRecord);
    DeleteAction =
        make("DeleteAction", "deletes the current line", QStyle::SP_TrashIcon, "list-remove");
    connect(DeleteAction, &QAction::triggered, this, &TExecutionOptionsForm::DeleteRecord);

    InsertVariableAction = new QAction(QStringLiteral("Insert variable"), this);
    InsertVariableAction->setObjectName(QStringLiteral("InsertVariableAction"));
    InsertVariableAction->setShortcut(QKeySequence(Qt::Key_F4));
    // Also while the cell's editor (a child of the grid) has the focus.
    InsertVariableAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut works through the widget its action is added to; having the form as parent is not
    // enough. Adding it to the grid limits F4 to the grid and its children.
    m_applicationsGrid->addAction(InsertVariableAction);
    connect(InsertVariableAction, &QAction::triggered, this,
            &TExecutionOptionsForm::showInsertVariableMenu);
}

// Runs after the table has selected a cell. The column does not matter, because both deletion and
// preview depend on the row alone.
void TExecutionOptionsForm::cellSelected(int, int row) {
    DeleteAction->setEnabled(m_associations.canDeleteRow(row));
    UpdatePreview(row);
}

void TExecutionOptionsForm::UpdatePreview(int row) {
    const QString text = bytesText(m_associations.previewText(row));
    m_previewLabel->setText(text);
    // The tool tip repeats the command, so a line too long for the label can still be read in
    // full. An empty preview clears both.
    m_previewLabel->setToolTip(text);
}

void TExecutionOptionsForm::AddRecord() {
    const int row = m_associations.addAssociation();
    TDatabaseGrid& table = m_associations.ApplicationsTable();
    // Selecting the new row in the same column also brings the preview and the delete action up to
    // date through cellSelected.
    table.SelectCell(table.Col(), row);
}

void TExecutionOptionsForm::copyRecord() {
    TDatabaseGrid& table = m_associations.ApplicationsTable();
    const int row = m_associations.copyAssociation(table.Row());
    table.SelectCell(table.Col(), row);
}

void TExecutionOptionsForm::DeleteRecord() {
    TDatabaseGrid& table = m_associations.ApplicationsTable();
    const int row = table.Row();
    if (m_associations.deleteAssociation(row)) {
        // The count is read after the deletion. With four rows, deleting row 4 gives min(4, 3) =
        // 3, the new last row; deleting row 2 keeps 2, where the former row 3 now stands. Row 1 is
        // refused, and then the selection stays.
        table.SelectCell(table.Col(), std::min(row, table.RecordCount()));
    }
}

bool TExecutionOptionsForm::isVariableColumn(int col) const {
    const std::string& name = m_associations.ApplicationsTable().columnName(col);
    return sameTextAscii(name, kApplicationColumn) || sameTextAscii(name, kParametersColumn) ||
           sameTextAscii(name, kStartDirectoryColumn);
}

// Builds the menu anew for the current cell, because its standard value depends on the column.
// Returns null without a current cell or in a column that takes no variables. The form keeps the
// menu, and the pointer is valid until the next call deletes it.
QMenu* TExecutionOptionsForm::BuildInsertVariableMenu() {
    delete m_insertVariableMenu;
    // Cleared at once, since the early return below would otherwise leave a pointer to the deleted
    // menu.
    m_insertVariableMenu = nullptr;
    const QModelIndex current = m_applicationsGrid->currentIndex();
    if (!current.isValid() || !isVariableColumn(current.column())) {
        return nullptr;
    }
    const std::string column = m_associations.ApplicationsTable().columnName(current.column());
    const QString standardValue = bytesText(m_associations.standardValue(column));

    m_insertVariableMenu = new QMenu(this);
    m_insertVariableMenu->setObjectName(QStringLiteral("InsertVariableMenu"));
    const auto addItem = [this](QMenu* menu, const QString& caption, const QString& inserted) {
        QAction* item = menu->addAction(caption);
        // The text is captured by value: the item is triggered after this function has returned.
        connect(item, &QAction::triggered, this, [this, inserted] { InsertVariable(inserted); });
    };
    addItem(m_insertVariableMenu, QStringLiteral("&Standard value"), standardValue);
    m_insertVariableMenu->addSeparator();

    static const char* const kParts[] = {"Pure &file name", "&Directory", "&Path (dir+'\\')",
                                         "F&ull file path (path+file)"};
    static const char* const kOwners[] = {"&Associated application value",
                                          "&Destination file value"};
    static const char* const kForms[] = {"&Short (DOS) format", "&Long (Windows) format"};
    // Runs through kPlaceholders in step with the loops: 2 owners × 2 forms × 4 parts = 16
    // entries. For example, the destination's short full path is 1 × 8 + 0 × 4 + 3 = index 11.
    // Reordering the loops or captions without the array would insert the wrong variable.
    int placeholder = 0;
    for (const char* owner : kOwners) {
        QMenu* ownerMenu = m_insertVariableMenu->addMenu(utf8String(owner));
        for (const char* form : kForms) {
            QMenu* formMenu = ownerMenu->addMenu(utf8String(form));
            for (const char* part : kParts) {
                const QString name =
                    utf8String(kPlaceholders[static_cast<std::size_t>(placeholder++)]);
                // The item's caption from its "[" on is what it inserts.
                addItem(formMenu, utf8String(part) + QLatin1Char(' ') + name, name);
            }
        }
    }
    return m_insertVariableMenu;
}

void TExecutionOptionsForm::showInsertVariableMenu() {
    QMenu* menu = BuildInsertVariableMenu();
    if (menu == nullptr) {
        return;
    }
    const QRect cell = m_applicationsGrid->visualRect(m_applicationsGrid->currentIndex());
    // visualRect gives viewport coordinates, so the viewport does the mapping, not the grid. popup
    // returns at once, which is why the menu is kept as a member instead of a local object.
    menu->popup(m_applicationsGrid->viewport()->mapToGlobal(cell.center()));
}

// With an open line editor the text goes in at the cursor and the rest of the cell is kept;
// without one, the text replaces the whole cell.
void TExecutionOptionsForm::InsertVariable(const QString& text) {
    const QModelIndex current = m_applicationsGrid->currentIndex();
    if (!current.isValid()) {
        return;
    }
    if (auto* editor = qobject_cast<QLineEdit*>(m_applicationsGrid->indexWidget(current))) {
        // The same as typing it at the cursor: a selection is replaced.
        editor->insert(text);
        return;
    }
    // Model rows count from 0 and table rows from 1, so model row 0 is the standard row 1.
    m_associations.ApplicationsTable().editCell(current.column(), current.row() + 1,
                                                cellBytes(text));
}

// Here the row is already a table row and needs no shift. Columns other than application and start
// directory leave chosen empty, as does a cancelled dialog or an unset chooser, and the cell is
// then not touched.
void TExecutionOptionsForm::cellButtonClicked(int col, int row) {
    TDatabaseGrid& table = m_associations.ApplicationsTable();
    const std::string& name = table.columnName(col);
    const QString current = bytesText(table.cell(col, row));
    QString chosen;
    if (sameTextAscii(name, kApplicationColumn)) {
        chosen = ChooseApplicationFile ? ChooseApplicationFile(current) : QString();
    } else if (sameTextAscii(name, kStartDirectoryColumn)) {
        chosen = ChooseStartDirectory ? ChooseStartDirectory(current) : QString();
    }
    if (!chosen.isEmpty()) {
        table.editCell(col, row, pathBytes(chosen));
    }
}

QStringList TExecutionOptionsForm::applicationNameFilters() {
    QStringList filters;
    const std::vector<std::string> parts = splitFields(kApplicationFilter, '|');
    // Takes the fields in pairs: the six fields of the filter text give three filters. The
    // condition i + 1 < size drops a last caption without a pattern instead of reading past the
    // end.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        filters.append(utf8String(nameFilterOf(parts[i], parts[i + 1])));
    }
    return filters;
}
