#include "ui/databasegridview.h"

#include "engine/asciitext.h"
#include "engine/databasegrid.h"
#include "engine/textcodec.h"
#include "engine/velmora.h"
#include "ui/databasegridmodel.h"
#include "ui/lookupcombobox.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>

namespace {

// Used for painting and for the tooltip's test of whether a text fits; the two must agree.
constexpr int kTextMargin = 2;

// A path shortened to a pixel width with leading folders replaced by "...".
QString shortenedPath(const QString& path, const QFontMetrics& metrics, int width) {
    // The shortening works on UTF-8 bytes and knows no fonts, so it gets the pixel width of each
    // attempt from here.
    const auto measure = [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(utf8String(text));
    };
    return utf8String(ShortenPathForDisplay(utf8Bytes(path), measure, width));
}

} // namespace

// ---- DatabaseGridDelegate -------------------------------------------------

DatabaseGridDelegate::DatabaseGridDelegate(DatabaseGridModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

void DatabaseGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // Everything comes from the model's roles; plain cells are the style's.
    const bool ownerDraw = OnOwnerDrawCell && index.data(DatabaseGridModel::OwnerDrawRole).toBool();
    const bool shortened = index.data(DatabaseGridModel::ShortenedFileRole).toBool();
    const bool wrapped = index.data(DatabaseGridModel::WrappedTextRole).toBool();
    if (!ownerDraw && !shortened && !wrapped) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();

    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With text and icon removed, the style paints just the cell's background, selection and
    // focus; the text is drawn on top below.
    background.text.clear();
    background.icon = QIcon();
    // The callback and the code below may change the pen and other painter settings; restore()
    // keeps them from leaking into the next cell.
    painter->save();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    // Stays true for shortened and wrapped cells that have no owner. An owner that returns false
    // has painted the whole content itself.
    bool defaultDraw = true;
    if (ownerDraw)
        defaultDraw =
            OnOwnerDrawCell(painter, background, index.column(), index.row() + 1,
                            index.data(DatabaseGridModel::ColumnNameRole).toString(), text);

    if (defaultDraw) {
        const QRect rect = option.rect.adjusted(kTextMargin, kTextMargin, -kTextMargin, 0);
        painter->setPen(background.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // Shortening comes before wrapping: a cell with both roles is drawn as one shortened line.
        if (shortened) {
            painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              shortenedPath(text, painter->fontMetrics(), option.rect.width() - 4));
        } else if (wrapped) {
            // Each line trimmed, one under the other, as far as the row height allows.
            int top = rect.top();
            for (const QString& line : text.split(QLatin1Char('\r'))) {
                // A line is drawn if it starts inside the cell. With a row height of 30 and a font
                // height of 14, lines start at 2 and 16; the third would start at 30 and ends the
                // loop.
                if (top - option.rect.top() >= option.rect.height())
                    break;
                const int height = painter->fontMetrics().height();
                painter->drawText(QRect(rect.left(), top, rect.width(), height),
                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                                  line.trimmed());
                top += height;
            }
        } else {
            // Reached by an owner-drawn cell whose callback returned true and that is neither
            // shortened nor wrapped.
            painter->drawText(
                rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
        }
    }
    painter->restore();
}

QWidget* DatabaseGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    if (m_model.isLookupEditable(index.column())) {
        auto* combo = new LookupComboBox(parent);
        // The items are read anew each time an editor opens, so they match the target table at
        // that moment.
        combo->setItems(m_model.lookupItems(index.column(), index.row() + 1));
        return combo;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void DatabaseGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<LookupComboBox*>(editor)) {
        // Selects by the stored key; the display text may differ from it and need not be unique.
        combo->selectKey(index.data(DatabaseGridModel::RawTextRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DatabaseGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
    if (auto* combo = qobject_cast<LookupComboBox*>(editor)) {
        // With nothing selected the cell keeps its value instead of being overwritten with an
        // empty key.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->selectedKey(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// ---- DatabaseGridView -----------------------------------------------------

DatabaseGridView::DatabaseGridView(TDatabaseGrid& table, QWidget* parent)
    : QTableView(parent), m_model(new DatabaseGridModel(table, this)),
      m_delegate(new DatabaseGridDelegate(*m_model, this)), m_button(new QToolButton(viewport())) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click and Enter belong to the line actions; F2, typing or a click
    // on the current cell open the editor.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(true);

    m_button->setText(QStringLiteral("..."));
    m_button->setObjectName(QStringLiteral("CellButton"));
    QFont bold = m_button->font();
    bold.setBold(true);
    m_button->setFont(bold);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->hide();
    connect(m_button, &QToolButton::clicked, this,
            [this] { Q_EMIT cellButtonClicked(databaseGrid().Col(), databaseGrid().Row()); });

    connect(m_model, &DatabaseGridModel::currentCellChanged, this,
            &DatabaseGridView::followCurrentCell);
    connect(m_model, &DatabaseGridModel::structureChanged, this, &DatabaseGridView::applyLayout);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &DatabaseGridView::sectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) {
                if (!m_applyingLayout)
                    databaseGrid().setColumnWidth(logical, size);
                PlaceButton();
            });
    applyLayout();
}

TDatabaseGrid& DatabaseGridView::databaseGrid() const {
    return m_model->databaseGrid();
}

void DatabaseGridView::setColumnMoving(bool allowed) {
    horizontalHeader()->setSectionsMovable(allowed);
}

void DatabaseGridView::applyLayout() {
    m_applyingLayout = true;
    TDatabaseGrid& table = databaseGrid();
    for (int col = 0; col < table.ColCount(); ++col)
        setColumnWidth(col, table.columnWidth(col));
    verticalHeader()->setDefaultSectionSize(table.defaultRowHeight());
    m_applyingLayout = false;
    PlaceButton();
}

void DatabaseGridView::followCurrentCell(int col, int row) {
    const QModelIndex target = m_model->index(row - 1, col);
    // A row of 0 gives an invalid index and leaves the view's current cell alone. Otherwise
    // setCurrentIndex() leads to currentChanged(), which finds the table already on that cell and
    // stops there.
    if (target.isValid() && currentIndex() != target)
        setCurrentIndex(target);
    PlaceButton();
}

void DatabaseGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Tells the table only about moves that began in the view; a move that came from the table
    // already matches.
    if (current.isValid() &&
        (current.column() != databaseGrid().Col() || current.row() + 1 != databaseGrid().Row()))
        databaseGrid().SelectCell(current.column(), current.row() + 1);
    PlaceButton();
}

void DatabaseGridView::sectionMoved(int, int oldVisual, int newVisual) {
    // The header moved the section only on the screen; move the column in the
    // table instead, so that every column list follows.
    QHeaderView* header = horizontalHeader();
    const QSignalBlocker blocker(header);
    header->moveSection(newVisual, oldVisual);
    databaseGrid().moveColumn(oldVisual, newVisual);
    setCurrentIndex(m_model->index(databaseGrid().Row() - 1, newVisual));
}

void DatabaseGridView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (state() != EditingState)
        Q_EMIT markKeyDown(key, event->modifiers());
    if (state() != EditingState && event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F3 || key == Qt::Key_F4 ||
         key == Qt::Key_F5)) {
        Q_EMIT lineKeyPressed(key == Qt::Key_Enter ? int(Qt::Key_Return) : key);
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && state() != EditingState) {
        // Like typing, Delete leaves the primary key alone.
        const QModelIndex current = currentIndex();
        if (current.isValid() && !(model()->flags(current) & Qt::ItemIsEditable) &&
            !databaseGrid().PrimaryKeyColumn().empty() &&
            sameTextAscii(databaseGrid().columnName(current.column()),
                          databaseGrid().PrimaryKeyColumn())) {
            event->accept();
            return;
        }
        if (databaseGrid().deleteCurrentCell()) {
            PlaceButton();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool DatabaseGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTableView::edit(index, trigger, event);
    // The button would cover part of the editor. A refused edit leaves it where it is.
    if (opened)
        m_button->hide();
    return opened;
}

void DatabaseGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The base class comes first: PlaceButton() tests the editing state, which has to be over
    // before the button can return.
    QTableView::closeEditor(editor, hint);
    PlaceButton();
}

void DatabaseGridView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    PlaceButton();
}

void DatabaseGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    PlaceButton();
}

void DatabaseGridView::PlaceButton() {
    TDatabaseGrid& table = databaseGrid();
    const QModelIndex current = currentIndex();
    const bool wanted =
        current.isValid() && state() != EditingState && !table.ReadOnlyDatabase() &&
        table.ColumnInList(table.columnName(current.column()), table.ButtonColumns());
    if (!wanted) {
        m_button->hide();
        return;
    }
    const QRect cell = visualRect(current);
    if (!cell.isValid() || !viewport()->rect().intersects(cell)) {
        m_button->hide();
        return;
    }
    const int width = std::min(cell.width(), 20);
    m_button->setGeometry(cell.right() - width + 1, cell.top(), width, cell.height());
    m_button->show();
    m_button->raise();
}

// ---- Marking, sorting and tooltips ---------------------------------------------

void DatabaseGridView::keyReleaseEvent(QKeyEvent* event) {
    if (state() != EditingState)
        Q_EMIT markKeyUp(event->key(), event->modifiers());
    QTableView::keyReleaseEvent(event);
}

void DatabaseGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // Emitted before the base class handles the press, so receivers still see the old
        // selection and current cell.
        Q_EMIT linePressed(index.isValid() ? index.row() + 1 : 0, event->modifiers());
    }
    QTableView::mousePressEvent(event);
}

void DatabaseGridView::mouseReleaseEvent(QMouseEvent* event) {
    // Here the base class comes first, so lineReleased() finds the view's own handling of the
    // release finished.
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT lineReleased();
}

void DatabaseGridView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    Q_EMIT keyboardLeft();
}

void DatabaseGridView::setHeaderSorting(bool on) {
    // A second call with the same value must not connect again, or one click would ask for sorting
    // twice.
    if (on == m_headerSorting)
        return;
    m_headerSorting = on;
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(on);
    // Section -1 shows no arrow until the first click.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    if (!on) {
        disconnect(header, &QHeaderView::sectionClicked, this, nullptr);
        return;
    }
    connect(header, &QHeaderView::sectionClicked, this, [this](int col) {
        // Clicks on columns 2, 2, 2 and 5 ask for ascending, descending, ascending and ascending:
        // another column starts ascending again.
        m_sortOrder = col == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                               : Qt::AscendingOrder;
        m_sortColumn = col;
        Q_EMIT headerSortRequested(col, m_sortOrder);
        // Sorting resets the model; the indicator is set afterwards.
        horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
    });
}

bool DatabaseGridView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    QString tip;
    if (index.isValid()) {
        // The grid cannot know what an owner painted, so such a cell takes its tip from the
        // callback and does not measure the text.
        if (index.data(DatabaseGridModel::OwnerDrawRole).toBool() && OwnerDrawnToolTip) {
            tip = OwnerDrawnToolTip(index.column(), index.row() + 1);
        } else {
            const QString text = index.data(Qt::DisplayRole).toString();
            // The same width paint() has for text: a cell 100 wide leaves 96. File names are
            // measured unshortened, so one that paint() had to shorten shows its full path here.
            const int room = visualRect(index).width() - 2 * kTextMargin;
            // Only a cell whose text is cut off needs its tooltip.
            if (fontMetrics().horizontalAdvance(text) > room || text.contains(QLatin1Char('\r')))
                tip = text;
        }
    }
    if (tip.isEmpty()) {
        // Takes away a tip left over from another cell.
        QToolTip::hideText();
        event->ignore();
    } else {
        // Passing the cell's rectangle makes the tip vanish once the mouse leaves the cell.
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    }
    // Handled in both cases; the base class would otherwise show the model's ToolTipRole even for
    // texts that fit.
    return true;
}
