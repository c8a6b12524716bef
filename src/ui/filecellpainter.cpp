#include "ui/filecellpainter.h"

#include "engine/textcodec.h"
#include "engine/velmora.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {
constexpr int kIconSize = 16;
}

QIcon iconForFileName(const QString& fileName) {
    static QHash<QString, QIcon> cache; // by MIME type: a few dozen at most
    static const QMimeDatabase mimeDatabase;
    const QMimeType mime = mimeDatabase.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    auto it = cache.find(mime.name());
    if (it != cache.end())
        return *it;
    // Tries the theme's icon for the exact type, then the theme's generic one, and last the
    // style's plain file icon, which covers platforms without an icon theme.
    QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    cache.insert(mime.name(), icon);
    return icon;
}

QIcon folderIcon() {
    static const QIcon icon = [] {
        QIcon themed = QIcon::fromTheme(QStringLiteral("folder"));
        return themed.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon)
                               : themed;
    }();
    return icon;
}

void paintFileCell(QPainter* painter, const QStyleOptionViewItem& option, const QIcon& icon,
                   const QString& text, CellText kind) {
    const QRect cell = option.rect;
    icon.paint(painter, QRect(cell.left() + 3, cell.top() + 3, kIconSize, kIconSize));
    const int textLeft = cell.left() + 3 + kIconSize + 4;
    const int room = cell.right() - textLeft;
    const QFontMetrics metrics = painter->fontMetrics();
    const auto measure = [&metrics](std::string_view bytes) {
        return metrics.horizontalAdvance(utf8String(bytes));
    };
    const QString shown = kind == CellText::Path
                              ? utf8String(MinimizeName(utf8Bytes(text), measure, room))
                              : metrics.elidedText(text, Qt::ElideRight, std::max(0, room));
    painter->setPen(option.palette.color(
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(textLeft, cell.top() + 2, std::max(0, room), cell.height() - 2),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}
