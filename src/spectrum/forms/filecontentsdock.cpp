/*
 * Fills the block list with one row per block and passes a chosen block's screen on through
 * screenChosen. showContents keeps a shared hold on the contents and stores each block's index in
 * its row. currentBlockChanged takes that index back to the same contents to find the screen, so
 * the rows and m_contents have to be replaced together.
 */
#include "spectrum/forms/filecontentsdock.h"

#include "engine/textcodec.h"
#include "engine/velmora.h"
#include "spectrum/spectrumcontents.h"
#include "ui/contexthelp.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

constexpr int kHelpTopic = 430;

// A 16 x 16 icon: a letter on a coloured square, one per kind of block.
QIcon kindIcon(QChar letter, QColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The half-pixel inset puts the edges at 0.5 and 15.5, so the smoothed outline stays inside
    // the 16 pixels.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(letter));
    return QIcon(pixmap);
}

enum class Kind { Header, Data, Screen, Pulses, Control, Text, Snapshot, Memory, Disk, File };

// A screen wins over the block's type: a 0x10 block gets the Data icon, but the Screen icon when
// it holds a screen. A type without a case falls to Control, so any number is accepted.
Kind kindOf(int type, bool screen) {
    if (screen)
        return Kind::Screen;
    switch (type) {
    case kBlockProgramHeader:
    case kBlockNumberArrayHeader:
    case kBlockCharacterArrayHeader:
    case kBlockBytesHeader:
        return Kind::Header;
    case 0x10:
    case 0x11:
    case 0x14:
    case 0x19:
    case 0x102:
        return Kind::Data;
    case 0x12:
    case 0x13:
    case 0x15:
    case 0x18:
    case 0x100:
    case 0x101:
        return Kind::Pulses;
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x35:
        return Kind::Text;
    case kBlockSnapshot:
        return Kind::Snapshot;
    case kBlockMemoryPage:
        return Kind::Memory;
    case kBlockDiskCatalogue:
        return Kind::Disk;
    case kBlockDiskFile:
        return Kind::File;
    default:
        return Kind::Control; // pauses, groups, jumps, loops, stops
    }
}

// The icons are built on the first call, not at program start, because a QPixmap needs the running
// GUI application. at() throws for a missing key, so a new Kind needs an entry here too.
const QIcon& iconOf(Kind kind) {
    static const std::map<Kind, QIcon> icons = {
        {Kind::Header, kindIcon('H', QColor(0x20, 0x50, 0xb0))},
        {Kind::Data, kindIcon('D', QColor(0x20, 0x90, 0x40))},
        {Kind::Screen, kindIcon('S', QColor(0xc0, 0x20, 0xa0))},
        {Kind::Pulses, kindIcon('~', QColor(0x60, 0x60, 0x60))},
        {Kind::Control, kindIcon('>', QColor(0xc0, 0x80, 0x00))},
        {Kind::Text, kindIcon('T', QColor(0x40, 0x80, 0x90))},
        {Kind::Snapshot, kindIcon('Z', QColor(0xc0, 0x30, 0x20))},
        {Kind::Memory, kindIcon('M', QColor(0x80, 0x40, 0x20))},
        {Kind::Disk, kindIcon('C', QColor(0x30, 0x30, 0x90))},
        {Kind::File, kindIcon('F', QColor(0x20, 0x70, 0x70))},
    };
    return icons.at(kind);
}

} // namespace

FileContentsDock::FileContentsDock(QWidget* parent)
    : QDockWidget(utf8String("File contents"), parent) {
    // QMainWindow's saveState and restoreState find a dock by this name; after a change, a layout
    // saved earlier would no longer place it.
    setObjectName(QStringLiteral("FileContentsToolWindow"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setHelpContext(this, kHelpTopic);
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    m_caption = new QLabel(utf8String("File contents:"), panel);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list = new QTreeWidget(panel);
    m_list->setObjectName(QStringLiteral("filecontents_TreeWidget"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setIconSize(QSize(16, 16));
    m_list->setHeaderLabels(
        {utf8String("Block"), utf8String("Details"), utf8String("Length"), utf8String("CRC-32")});
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setHelpContext(m_list, kHelpTopic);
    layout->addWidget(m_caption);
    layout->addWidget(m_list, 1);
    setWidget(panel);
    // This follows the current row, so the arrow keys choose a block as a click does, while
    // clicking the row that is already current emits nothing.
    connect(m_list, &QTreeWidget::currentItemChanged, this, &FileContentsDock::currentBlockChanged);
    connect(this, &QDockWidget::topLevelChanged, m_caption,
            [this](bool floating) { m_caption->setVisible(!floating); });
}

// Without contents the list ends up empty, but the caption still carries the problem. Format X,
// kind name Y, machine Z and problem P give "File contents: X Y, Z (P)"; an empty machine name or
// problem drops out with its punctuation.
void FileContentsDock::showContents(std::shared_ptr<const SpectrumContents> contents,
                                    const QString& file, const QString& problem) {
    m_contents = std::move(contents);
    m_file = file;
    // Clearing and refilling can change the current item. With the list's signals held until the
    // return, currentBlockChanged does not run on a half-built list or send out a screen nobody
    // chose.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    QString caption = utf8String("File contents:");
    if (m_contents) {
        caption +=
            QStringLiteral(" ") + utf8String(m_contents->format + " " + m_contents->kindName());
        if (!m_contents->machineName.empty())
            caption += QStringLiteral(", ") + utf8String(m_contents->machineName);
    }
    if (!problem.isEmpty())
        caption += QStringLiteral(" (") + problem + QStringLiteral(")");
    m_caption->setText(caption);
    m_caption->setToolTip(file);
    if (!m_contents)
        return;
    const TSpectrumFile& blocks = *m_contents->blocks;
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < blocks.BlockCount(); ++i) {
        const std::string& record = blocks.blockRecord(i);
        // The index is not checked here, so blockScreens must have an entry for each block, empty
        // where the block holds no screen.
        const bool screen = m_contents->blockScreens[std::size_t(i)].has_value();
        auto* item = new QTreeWidgetItem;
        item->setIcon(0, iconOf(kindOf(blocks.BlockType(i), screen)));
        // The record's fields are separated by NUL characters; fields 3, 4, 5 and 9 fill the four
        // columns.
        item->setText(0, displayString(GetField(record, 3, '\0')));
        item->setText(1, displayString(GetField(record, 4, '\0')));
        item->setText(2, displayString(GetField(record, 5, '\0')));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(3, displayString(GetField(record, 9, '\0')));
        item->setData(0, Qt::UserRole, i);
        items.append(item);
    }
    // The rows go in with one call, which spares the view an update per row, and the list owns
    // them from here on.
    m_list->addTopLevelItems(items);
}

void FileContentsDock::currentBlockChanged() {
    const QTreeWidgetItem* item = m_list->currentItem();
    if (item == nullptr || !m_contents)
        return;
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index < 0 || index >= int(m_contents->blockScreens.size()))
        return;
    // A block without a screen emits nothing. The number in the text counts from 0, as the rows
    // do: with the kind name "tape", index 3 gives "Screen from block 3 of the tape " and then the
    // file. The screen is a reference into m_contents, so a slot that needs it later must copy it.
    if (const auto& screen = m_contents->blockScreens[std::size_t(index)])
        Q_EMIT screenChosen(*screen, utf8String("Screen from block " + std::to_string(index) +
                                                " of the " + m_contents->kindName() + " ") +
                                         m_file);
}
