/*
 * Shows the members of a compressed file in a modal dialog and returns the position of the one the
 * user picks. One item model, filled anew by setMembers, feeds a list view and a details tree that
 * lie in a stack, and setViewMode decides which of the two is on top. Both views use the selection
 * model of the tree, so a choice survives a change of view. Changes of that selection run
 * updateOk, and choose reads the same selection once the dialog has closed.
 */
#include "launch/forms/openzipfileform.h"

#include "engine/textcodec.h"
#include "ui/contexthelp.h"
#include "ui/filecellpainter.h"

#include <QActionGroup>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

TOpenZipFileForm::TOpenZipFileForm(QWidget* parent)
    : QDialog(parent), m_model(new QStandardItemModel(this)), m_views(new QStackedWidget(this)),
      m_list(new QListView(m_views)), m_details(new QTreeView(m_views)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setObjectName(QStringLiteral("OpenZipFileForm"));
    setWindowTitle(QStringLiteral("Open compressed file..."));
    setHelpContext(this, 105);
    installHelpKey(this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("File name:"), QStringLiteral("Size:"),
                                        QStringLiteral("Type:"), QStringLiteral("Time:"),
                                        QStringLiteral("Attrs:"), QStringLiteral("CRC:")});
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_details)}) {
        // setModel gives a view a new selection model, so it has to come before the sharing and
        // the selectionChanged connection below; called later, it would split the selections
        // again.
        view->setModel(m_model);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // A click anywhere on a member chooses the member, in every view.
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            if (canAccept())
                accept();
        });
    }
    // Both views share one selection.
    m_list->setSelectionModel(m_details->selectionModel());
    m_details->setRootIsDecorated(false);
    m_details->setUniformRowHeights(true);
    m_details->setObjectName(QStringLiteral("MembersDetails"));
    m_list->setObjectName(QStringLiteral("MembersList"));
    m_views->addWidget(m_list);
    m_views->addWidget(m_details);
    connect(m_details->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TOpenZipFileForm::updateOk);

    auto* toolbar = new QToolBar(this);
    auto* group = new QActionGroup(this);
    const std::pair<const char*, ViewMode> modes[] = {{"large symbols", ViewMode::LargeSymbols},
                                                      {"small symbols", ViewMode::SmallSymbols},
                                                      {"list", ViewMode::List},
                                                      {"details", ViewMode::Details}};
    for (const auto& [hint, mode] : modes) {
        QAction* action = toolbar->addAction(utf8String(hint));
        action->setToolTip(utf8String(hint));
        action->setCheckable(true);
        // setChecked does not emit triggered, so checking the details action switches no view; the
        // setViewMode call at the end of the constructor does that.
        action->setChecked(mode == ViewMode::Details);
        group->addAction(action);
        // The mode is copied into the lambda because the loop variable is gone by the time the
        // action is triggered.
        connect(action, &QAction::triggered, this, [this, mode = mode] { setViewMode(mode); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(m_views);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(640, 380);
    setViewMode(ViewMode::Details);
}

// The row number is what the caller gets back as the line's index, so the rows must keep the order
// of memberLines; sorting the model would make selectedIndex point at another line.
void TOpenZipFileForm::setMembers(const StringList& memberLines) {
    m_model->removeRows(0, m_model->rowCount());
    for (const std::string& line : memberLines) {
        QList<QStandardItem*> row;
        // Fields count from 1 and land in columns 0 to 5, in the order of the header labels.
        for (int field = 1; field <= 6; ++field)
            row.append(new QStandardItem(displayString(GetField(line, field, '\t'))));
        row.front()->setIcon(iconForFileName(row.front()->text()));
        m_model->appendRow(row);
    }
    m_details->header()->resizeSections(QHeaderView::ResizeToContents);
    // Appending rows selects nothing and so sends no selection signal; the Ok button is brought up
    // to date by hand.
    updateOk();
}

void TOpenZipFileForm::setViewMode(ViewMode mode) {
    m_mode = mode;
    if (mode == ViewMode::Details) {
        m_views->setCurrentWidget(m_details);
        return;
    }
    // Small symbols and list share ListMode and 16-pixel icons and differ only in the flow: small
    // symbols fill a line from left to right, list fills a column from top to bottom.
    m_list->setViewMode(mode == ViewMode::LargeSymbols ? QListView::IconMode : QListView::ListMode);
    m_list->setIconSize(mode == ViewMode::LargeSymbols ? QSize(32, 32) : QSize(16, 16));
    m_list->setFlow(mode == ViewMode::List ? QListView::TopToBottom : QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_views->setCurrentWidget(m_list);
}

int TOpenZipFileForm::selectedIndex() const {
    // Any selected cell stands for its member: the list views show only the
    // first column, so a whole row is never selected there.
    const QModelIndexList indexes = m_details->selectionModel()->selectedIndexes();
    return indexes.isEmpty() ? -1 : indexes.front().row();
}

// Rows widens the selection to all columns of the member. An index outside the model, such as -1,
// gives an invalid model index, which leaves nothing selected.
void TOpenZipFileForm::selectIndex(int index) {
    m_details->selectionModel()->select(
        m_model->index(index, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool TOpenZipFileForm::canAccept() const {
    return selectedIndex() >= 0;
}

void TOpenZipFileForm::updateOk() {
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(canAccept());
}

// A selection from an earlier run goes away with its rows in setMembers, so the dialog opens with
// nothing chosen.
int TOpenZipFileForm::choose(const std::string&, const StringList& memberLines) {
    setMembers(memberLines);
    setViewMode(ViewMode::Details);
    return exec() == QDialog::Accepted ? selectedIndex() : -1;
}
