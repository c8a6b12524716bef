#pragma once
// Paints a file or folder cell: the icon for the file's name (the file need not
// exist), then the path shortened to the room that is left.

#include <QString>

class QPainter;
class QStyleOptionViewItem;
class QIcon;

// The small icon for a file name, by its name and extension alone.
QIcon iconForFileName(const QString& fileName);
QIcon folderIcon();

// The icon, then the text; a path too long for the cell loses its leading
// folders (".../tapes/x.tap"), other text (an "Archive" cell, whose
// archive name is what counts) is cut at its end.
enum class CellText { Path, Name };
void paintFileCell(QPainter* painter, const QStyleOptionViewItem& option, const QIcon& icon,
                   const QString& text, CellText kind = CellText::Path);
