// The main window's line commands: adding, inserting, deleting and locking
// lines, marking with the mouse and the keyboard, the search rows and their
// commands, the coded-column dialogs, sorting by a header click, the grid's
// right-click menu and page switching. The work itself is done by the core's
// line operations; this file connects them to the window.

#include "app/mainform.h"
#include "catalogue/codedcolumns.h"
#include "catalogue/forms/codedcolumnsforms.h"
#include "catalogue/lineoperations.h"
#include "catalogue/running.h"
#include "engine/databasegrid.h"
#include "engine/progress.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "importers/forms/progressbarform.h"
#include "ui/contexthelp.h"
#include "ui/databasegridmodel.h"
#include "ui/databasegridview.h"
#include "ui/searchrow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Both topic numbers go to setHelpContext through the make helper in createLineActions. They are
// equal, so the search commands and the line commands lead to the same help topic.
constexpr int kLinesHelp = 11;
constexpr int kSearchHelp = 11;

// Translates a Qt key code into the key names that LineMarking works with. The press and release
// handlers in connectLineEvents both use it, so a key is named the same way going down and coming
// up. A key outside the list becomes Other, which means callers can pass on what they receive
// without filtering.
MarkKey markKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return MarkKey::Shift;
    case Qt::Key_Control:
        return MarkKey::Control;
    case Qt::Key_Up:
        return MarkKey::Up;
    case Qt::Key_Down:
        return MarkKey::Down;
    case Qt::Key_PageUp:
        return MarkKey::PageUp;
    case Qt::Key_PageDown:
        return MarkKey::PageDown;
    case Qt::Key_Home:
        return MarkKey::Home;
    case Qt::Key_End:
        return MarkKey::End;
    default:
        return MarkKey::Other;
    }
}

// Builds one tab: the table on top and its search row directly below, with no margins or gap.
// Adding the widgets to the layout makes the new page their parent, so they live and die with it.
QWidget* pageWithSearchRow(QWidget* parent, DatabaseGridView* view, SearchRow* row) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the table all the spare height; the search row, with none, stays at
    // its own height.
    layout->addWidget(view, 1);
    layout->addWidget(row);
    return page;
}

} // namespace

// Both views and m_pages must exist before this runs, since they are dereferenced here. The
// marking, sorting and menu connections are made here too, before createLineActions need have run,
// which is why the handlers test the action pointers for null.
void Tmainform::createLinePages() {
    m_gamesSearch = new SearchRow(*m_gamesView, m_pages);
    m_gamesSearch->setObjectName(QStringLiteral("DetectionSearchGrid"));
    m_directoriesSearch = new SearchRow(*m_directoriesView, m_pages);
    m_directoriesSearch->setObjectName(QStringLiteral("DirectoriesSearchGrid"));
    // The games page must be added first. activeSearchRow and updateLineActions take index 0 to
    // mean games and any other index to mean directories.
    m_pages->addTab(pageWithSearchRow(m_pages, m_gamesView, m_gamesSearch),
                    QStringLiteral("Detected games"));
    m_pages->addTab(pageWithSearchRow(m_pages, m_directoriesView, m_directoriesSearch),
                    QStringLiteral("Detected directories"));

    m_progressForm = new TProgressbarForm(this);
    setProgress(m_progressForm);
    m_flagsForm = new Tflagsform(this);
    m_joystickForm = new Tjoystickform(this);
    m_problemForm = new Tproblemform(this);

    for (DatabaseGridView* view : {m_gamesView, m_directoriesView}) {
        // The marks are the lines' selection; the view's own selection is the current cell.
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setHeaderSorting(true);
        // With this policy Qt emits customContextMenuRequested, which connectLineEvents answers
        // with the line menu. Under the default policy that signal would not come.
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connectLineEvents(view);
    }
    // Flags and Joysticks cells are painted by paintCodedCell, so their tooltip puts the code into
    // words; other columns show the same text as the display. The column is looked up by name at
    // each call, so the tooltip stays right when the columns change places.
    m_gamesView->OwnerDrawnToolTip = [this](int col, int row) {
        TDatabaseGrid& games = m_catalogue.DetectionTable();
        const std::string& column = games.columnName(col);
        if (sameTextAscii(column, "Flags"))
            return displayString(
                codedCellDescription(flagItems(), std::string(games.cell(col, row))));
        if (sameTextAscii(column, "Joysticks"))
            return displayString(
                codedCellDescription(joystickItems(), std::string(games.cell(col, row))));
        return displayString(games.displayText(col, row));
    };
    m_directoriesView->OwnerDrawnToolTip = [this](int col, int row) {
        return displayString(m_catalogue.DirectoriesTable().cell(col, row));
    };
    for (SearchRow* row : {m_gamesSearch, m_directoriesSearch})
        connect(row, &SearchRow::searchRequested, this, &Tmainform::searchValues);
}

// Runs once for each view. The handlers keep a reference to the view's grid, so the view must go
// on using that same grid object. Both pages share the single m_marking, which is why each mouse
// and key call that changes marks passes its own table along.
void Tmainform::connectLineEvents(DatabaseGridView* view) {
    TDatabaseGrid& table = view->databaseGrid();
    connect(view, &DatabaseGridView::linePressed, this,
            [this, &table](int row, Qt::KeyboardModifiers modifiers) {
                // The two flags are passed as Shift, then Ctrl. Both are plain true or false
                // values, so swapping them would still compile but would exchange the two ways of
                // marking. KeyDown and keyUp below use the same order.
                m_marking.mousePress(table, row, modifiers & Qt::ShiftModifier,
                                     modifiers & Qt::ControlModifier);
            });
    connect(view, &DatabaseGridView::lineReleased, this,
            [this, &table] { m_marking.mouseRelease(table); });
    connect(view, &DatabaseGridView::markKeyDown, this,
            [this, &table](int key, Qt::KeyboardModifiers modifiers) {
                m_marking.KeyDown(table, markKey(key), modifiers & Qt::ShiftModifier,
                                  modifiers & Qt::ControlModifier);
            });
    connect(view, &DatabaseGridView::keyboardLeft, this, [this] { m_marking.keyboardLeft(); });
    connect(view, &DatabaseGridView::markKeyUp, this,
            [this, view, &table](int key, Qt::KeyboardModifiers modifiers) {
                // The action for "moving cursor" runs on the release of a cursor
                // key without Ctrl, on the games page only.
                const bool moved =
                    m_marking.keyUp(table, markKey(key), modifiers & Qt::ShiftModifier,
                                    modifiers & Qt::ControlModifier);
                // keyUp has already run by now, whichever page is shown, so the marking state
                // learns of the release on the directories page too. Moving that call behind the
                // page test would leave the release unseen there.
                if (moved && view == m_gamesView)
                    gamesLineAction(int(ActionStyle::Click), m_settings.MovingCursor);
            });
    connect(view, &DatabaseGridView::headerSortRequested, this,
            [view](int col, Qt::SortOrder order) {
                TDatabaseGrid& sorted = view->databaseGrid();
                // The sort works on the current column, so the clicked column is made current
                // first, while the line stays as it is. The leading :: on the next call picks the
                // free function; without it the name is easily confused with the window's own
                // member, which takes no arguments.
                sorted.SelectCell(col, sorted.Row());
                ::SortByCurrentColumn(sorted, order == Qt::DescendingOrder);
            });
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& position) {
        // The position is relative to the viewport, not to the whole view with its headers. That
        // suits indexAt, and it is why the menu's place is mapped from the viewport as well.
        const QModelIndex index = view->indexAt(position);
        if (index.isValid())
            view->setCurrentIndex(index);
        // The clicked line has just become the current one, so the actions are refreshed before
        // the menu opens; otherwise Lock could show the state of the line that was current before.
        // A click below the last line finds no index and leaves the current line alone.
        updateLineActions();
        m_lineMenu->exec(view->viewport()->mapToGlobal(position));
    });
    connect(&view->gridModel(), &DatabaseGridModel::currentCellChanged, this,
            [this] { updateLineActions(); });
    // Sorting and deleting reset the view, which shows every line again.
    connect(&view->gridModel(), &DatabaseGridModel::structureChanged, this, [this] {
        // After a reset every line is visible, so there is work to do only when the filter is on.
        // The null test covers a reset that arrives before createLineActions has made the action.
        if (ShowMarkedOnlyAction && ShowMarkedOnlyAction->isChecked())
            applyMarkedOnlyFilter();
    });
}

// Creates the line, search and page actions, which createLineMenus later puts into the menus, so
// this must run first. Most handlers ask for ActiveTable() when they are triggered rather than
// now, which lets one action serve both pages.
void Tmainform::createLineActions() {
    // The action pointer is taken by reference so that the window's member itself is filled. Taken
    // by value, the member would stay null and the shortcut and connect calls after each make
    // would fail.
    auto make = [this](QAction*& action, const char* objectName, const char* caption,
                       const char* hint, int help) {
        action = new QAction(utf8String(caption), this);
        action->setObjectName(utf8String(objectName));
        action->setStatusTip(utf8String(hint));
        action->setToolTip(utf8String(hint));
        setHelpContext(action, help);
        addAction(action); // the shortcuts work without a visible menu bar too
        return action;
    };
    make(AddLineAction, "AddLineAction", "&Add new line", "adds a new line at the end of the table",
         kLinesHelp);
    AddLineAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    AddLineAction->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    connect(AddLineAction, &QAction::triggered, this, [this] {
        AddLine(ActiveTable().databaseGrid());
        ActiveTable().setFocus();
    });
    make(InsertLineAction, "InsertLineAction", "&Insert new line",
         "inserts a new line above the current line", kLinesHelp);
    InsertLineAction->setShortcut(QKeySequence(Qt::Key_Insert));
    connect(InsertLineAction, &QAction::triggered, this, [this] {
        InsertLine(ActiveTable().databaseGrid());
        ActiveTable().setFocus();
    });
    make(DeleteLineAction, "DeleteLineAction", "&Deletes current line or marked lines",
         "deletes the current line, or all marked lines", kLinesHelp);
    DeleteLineAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    DeleteLineAction->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
    connect(DeleteLineAction, &QAction::triggered, this, [this] {
        DeleteLines(ActiveTable().databaseGrid(), programUserInterface());
        // Hiding belongs to row positions in the view, not to the lines themselves. Once lines
        // have gone, the ones below move up, so the hidden rows are worked out again.
        applyMarkedOnlyFilter();
    });
    make(LockAction, "LockAction", "&Lock line",
         "locks the current line, so that imports leave it alone", kLinesHelp);
    LockAction->setCheckable(true);
    LockAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // A checkable action flips its own tick before this runs, so the new state is taken from the
    // line's actual lock and not from the tick. updateLineActions then sets the tick to what the
    // line holds. The games table is used whatever page is shown; updateLineActions disables the
    // action on the other page.
    connect(LockAction, &QAction::triggered, this, [this] {
        TDatabaseGrid& games = m_catalogue.DetectionTable();
        SetLock(games, games.Row(), !IsLocked(games, games.Row()));
        updateLineActions();
    });
    make(ToggleMarkAction, "ToggleMarkAction", "&Mark line", "marks or unmarks the current line",
         kLinesHelp);
    ToggleMarkAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    connect(ToggleMarkAction, &QAction::triggered, this,
            [this] { ToggleMark(ActiveTable().databaseGrid()); });
    make(MarkAllAction, "MarkAllAction", "Mark a&ll lines", "marks every line of the table",
         kLinesHelp);
    MarkAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    connect(MarkAllAction, &QAction::triggered, this,
            [this] { SetAllMarks(ActiveTable().databaseGrid(), true); });
    make(UnmarkAllAction, "UnmarkAllAction", "U&nmark all lines", "removes every mark of the table",
         kLinesHelp);
    connect(UnmarkAllAction, &QAction::triggered, this,
            [this] { SetAllMarks(ActiveTable().databaseGrid(), false); });
    make(SelectNextAction, "SelectNextAction", "Select &next marked line",
         "selects the next marked line", kLinesHelp);
    SelectNextAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    connect(SelectNextAction, &QAction::triggered, this,
            [this] { ActiveTable().databaseGrid().GotoNextMarked(true); });
    make(SelectPreviousAction, "SelectPreviousAction", "Select &previous marked line",
         "selects the previous marked line", kLinesHelp);
    SelectPreviousAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    connect(SelectPreviousAction, &QAction::triggered, this,
            [this] { ActiveTable().databaseGrid().GotoPreviousMarked(true); });
    make(MarkUsageAction, "MarkUsageAction", "Mark &used entries",
         "marks the folders that games refer to", kLinesHelp);
    // Takes the games table's "Directory" column as the source of references and sets the marks in
    // the directories table, so updateLineActions enables the command only on that page.
    connect(MarkUsageAction, &QAction::triggered, this, [this] {
        MarkReferenced(m_catalogue.DirectoriesTable(), m_catalogue.DetectionTable(), "Directory",
                       programProgress());
        applyMarkedOnlyFilter();
    });

    make(WildcardSearchAction, "WildcardSearchAction", "&Toggle wildcard searching",
         "toggles wildcard functions for searching", kSearchHelp);
    // Searching starts with wildcards on. No handler is attached to this action: searchValues
    // reads its state at the moment of the search, so toggling it leaves existing marks as they
    // are.
    WildcardSearchAction->setCheckable(true);
    WildcardSearchAction->setChecked(true);
    make(AndOrAction, "AndOrAction", "&And/or search method",
         "toggles search method for the search values in the bottom line", kSearchHelp);
    AndOrAction->setCheckable(true);
    make(SearchAction, "SearchAction", "&Search values",
         "searches the values entered in the bottom line", kSearchHelp);
    SearchAction->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    connect(SearchAction, &QAction::triggered, this, &Tmainform::searchValues);
    make(FindAction, "FindAction", "&Find ...", "moves to the search row under the table",
         kSearchHelp);
    FindAction->setShortcut(QKeySequence::Find);
    connect(FindAction, &QAction::triggered, this,
            [this] { activeSearchRow().editCurrentColumn(); });

    make(ShowMarkedOnlyAction, "ShowMarkedOnlyAction", "Show marked lines only",
         "hides the lines that are not marked", kLinesHelp);
    ShowMarkedOnlyAction->setCheckable(true);
    // Connected to toggled rather than triggered, so a change of the tick made from code filters
    // as well. Switching it off also runs the filter, and that is what brings the hidden lines
    // back.
    connect(ShowMarkedOnlyAction, &QAction::toggled, this, &Tmainform::applyMarkedOnlyFilter);

    make(NextPageAction, "NextPageAction", "Next page", "shows the other table", kLinesHelp);
    NextPageAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    // The remainder wraps past the last tab: with two pages, index 1 gives (1 + 1) % 2 = 0.
    connect(NextPageAction, &QAction::triggered, this,
            [this] { m_pages->setCurrentIndex((m_pages->currentIndex() + 1) % m_pages->count()); });
    make(PreviousPageAction, "PreviousPageAction", "Previous page", "shows the other table",
         kLinesHelp);
    // The keyboard's Ctrl+Shift+Tab reaches the shortcuts as Tab with Shift on X11
    // and as Backtab elsewhere; the menu shows the first.
    PreviousPageAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                      QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    connect(PreviousPageAction, &QAction::triggered, this, [this] {
        // The count is added before the remainder is taken because in C++ -1 % 2 is -1, which is
        // no page. From index 0 of two pages this gives (0 + 2 - 1) % 2 = 1.
        m_pages->setCurrentIndex((m_pages->currentIndex() + m_pages->count() - 1) %
                                 m_pages->count());
    });

    for (TDatabaseGrid* table : {&m_catalogue.DetectionTable(), &m_catalogue.DirectoriesTable()}) {
        // The status and the filter follow the marks; chained after the window's own handler.
        auto previous = table->OnMarksChanged;
        // The earlier handler is copied into the new one before being replaced, so both run, the
        // earlier one first. A handler assigned to OnMarksChanged after this point without the
        // same chaining would cut off the status and the filter. With the filter on, a line that
        // loses its mark disappears at once.
        table->OnMarksChanged = [this, previous](TDatabaseGrid& sender) {
            if (previous)
                previous(sender);
            updateLineActions();
            if (ShowMarkedOnlyAction && ShowMarkedOnlyAction->isChecked())
                applyMarkedOnlyFilter();
        };
    }
    // The filter hides lines in the active table only, so a page switch has to run it again: the
    // new page gets its lines hidden and the page just left is shown in full.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        updateLineActions();
        applyMarkedOnlyFilter();
    });
}

// The menus share the same action objects, so one call of updateLineActions sets the enabled and
// ticked state in all of them. RunGameAction and LoadGameAction are not made by createLineActions
// and must also exist before this runs.
void Tmainform::createLineMenus(QMenu* database, QMenu* view) {
    database->addSeparator();
    database->addAction(AddLineAction);
    database->addAction(InsertLineAction);
    database->addAction(DeleteLineAction);
    database->addAction(LockAction);
    database->addSeparator();
    database->addAction(ToggleMarkAction);
    database->addAction(MarkAllAction);
    database->addAction(UnmarkAllAction);
    database->addAction(SelectNextAction);
    database->addAction(SelectPreviousAction);
    database->addAction(MarkUsageAction);
    database->addSeparator();
    database->addAction(FindAction);
    database->addAction(SearchAction);
    database->addAction(WildcardSearchAction);
    database->addAction(AndOrAction);

    view->addSeparator();
    view->addAction(ShowMarkedOnlyAction);
    view->addAction(NextPageAction);
    view->addAction(PreviousPageAction);

    m_lineMenu = new QMenu(this);
    m_lineMenu->setObjectName(QStringLiteral("LineMenu"));
    m_lineMenu->addAction(AddLineAction);
    m_lineMenu->addAction(InsertLineAction);
    m_lineMenu->addAction(DeleteLineAction);
    m_lineMenu->addAction(LockAction);
    m_lineMenu->addSeparator();
    m_lineMenu->addAction(ToggleMarkAction);
    m_lineMenu->addAction(MarkAllAction);
    m_lineMenu->addAction(UnmarkAllAction);
    m_lineMenu->addSeparator();
    m_lineMenu->addAction(RunGameAction);
    m_lineMenu->addAction(LoadGameAction);
}

// Index 0 is the games page, following the order of the addTab calls in createLinePages.
SearchRow& Tmainform::activeSearchRow() const {
    return m_pages->currentIndex() == 0 ? *m_gamesSearch : *m_directoriesSearch;
}

// Reached from the search action and from either search row's searchRequested signal. In each case
// the values come from the row of the page shown.
void Tmainform::searchValues() {
    DatabaseGridView& view = ActiveTable();
    // The last two arguments are the and/or choice and then the wildcard choice, both plain true
    // or false, so their order matters. The matches come out as marks, which is why the filter is
    // run next.
    searchLines(view.databaseGrid(), activeSearchRow().values(), AndOrAction->isChecked(),
                WildcardSearchAction->isChecked());
    applyMarkedOnlyFilter();
    // Moves the keyboard from the search row back to the table, so that the cursor keys work on
    // the lines again.
    view.setFocus();
}

// Brings the actions and the status text into line with the page, the marks and the current line.
// It is called from cell changes, mark changes, page switches, lock changes and just before the
// line menu opens, so it must stay cheap and must not change the table.
void Tmainform::updateLineActions() {
    // Signals connected in createLinePages can arrive before the actions exist. AddLineAction is
    // the first one made and stands here for the whole set.
    if (!AddLineAction || !m_pages)
        return;
    const bool games = m_pages->currentIndex() == 0;
    TDatabaseGrid& table = ActiveTable().databaseGrid();
    const bool hasMarks = !table.MarkedIds().empty();
    SelectNextAction->setEnabled(hasMarks);
    SelectPreviousAction->setEnabled(hasMarks);
    MarkUsageAction->setEnabled(!games);
    TDatabaseGrid& detection = m_catalogue.DetectionTable();
    // Locking is offered only on the games page and only when that table has a Flags column; a
    // negative index means there is none.
    LockAction->setEnabled(games && detection.ColumnIndex("Flags") >= 0);
    // setChecked emits toggled but not triggered, so showing the line's lock state here does not
    // run the handler that changes the lock.
    LockAction->setChecked(IsLocked(detection, detection.Row()));
    AndOrAction->setIcon(QIcon::fromTheme(AndOrAction->isChecked()
                                              ? QStringLiteral("format-justify-fill")
                                              : QStringLiteral("format-justify-left")));
    if (m_status)
        m_status->setText(utf8String(StatusText(table, games ? "files" : "directories")));
}

void Tmainform::applyMarkedOnlyFilter() {
    if (!ShowMarkedOnlyAction)
        return;
    const bool only = ShowMarkedOnlyAction->isChecked();
    for (DatabaseGridView* view : {m_gamesView, m_directoriesView}) {
        const bool active = view == &ActiveTable();
        const TDatabaseGrid& table = view->databaseGrid();
        // Painting is held back during the loop so that the view redraws once at the end and not
        // after each row. Every path must reach the matching call below, or the view would stay
        // frozen.
        view->setUpdatesEnabled(false);
        for (int row = 1; row <= table.RecordCount(); ++row) {
            const bool hide = only && active && !table.IsMarked(row);
            // Rows already in the right state are skipped, which spares the view needless layout
            // work; this runs after each mark change while the filter is on.
            if (view->isRowHidden(row - 1) != hide)
                view->setRowHidden(row - 1, hide);
        }
        view->setUpdatesEnabled(true);
    }
}

void Tmainform::editCodedCell(int col, int row) {
    TDatabaseGrid& games = m_catalogue.DetectionTable();
    const std::string& column = games.columnName(col);
    // The dialog edits this copy. When it is cancelled, edit returns false and the method leaves
    // before setCell, so the cell and the changed state stay untouched.
    std::string text(games.cell(col, row));
    if (sameTextAscii(column, "Flags")) {
        if (!m_flagsForm->edit(text))
            return;
        games.setCell(col, row, text);
        // The change is recorded here by hand. Unlike the joystick and problem columns below, an
        // edit of the flags does not set the lock afterwards.
        games.setHasChanged(true);
    } else if (sameTextAscii(column, "Joysticks") || sameTextAscii(column, "Coded problems")) {
        // The two forms are different classes, so the conditional needs the cast to their shared
        // base on one side to give both a common type. The other side then converts by itself.
        CodedSelectionForm& form = sameTextAscii(column, "Joysticks")
                                       ? static_cast<CodedSelectionForm&>(*m_joystickForm)
                                       : *m_problemForm;
        if (!form.edit(text))
            return;
        games.setCell(col, row, text);
        // A hand-made entry: later imports leave the line alone.
        SetLock(games, row, true);
    }
    // A lock may just have been set, so the tick on the lock action has to be refreshed. Columns
    // that match none of the names come straight here with nothing written.
    updateLineActions();
}

// Draws a Flags or Joysticks cell and returns true; false means that nothing was drawn. "Coded
// problems" has a dialog in editCodedCell but no picture here, so it gives false.
bool Tmainform::paintCodedCell(QPainter* painter, const QStyleOptionViewItem& option,
                               const QString& column, int row) {
    const bool flags = column.compare(QStringLiteral("Flags"), Qt::CaseInsensitive) == 0;
    const bool joysticks = column.compare(QStringLiteral("Joysticks"), Qt::CaseInsensitive) == 0;
    if (!flags && !joysticks)
        return false;
    // The code is read from the index through the raw text role, not from the grid by line number,
    // so row is not needed. cellBytes turns it back into the byte string that the paint functions
    // take.
    const QString raw = option.index.data(DatabaseGridModel::RawTextRole).toString();
    (void)row;
    if (flags)
        paintFlagsCell(painter, option.rect, cellBytes(raw));
    else
        paintJoysticksCell(painter, option.rect, cellBytes(raw));
    return true;
}
