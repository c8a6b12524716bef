#pragma once
// The "Database" menu's commands for identifying the catalogue's games:
// "Identify with DAT files ...", "Mark duplicates" and the "Have and miss"
// tool window. The main window adds them with one call.

class CatalogueDocument;
class Progress;
class QMenu;
class QWidget;

void addIdentifyActions(QMenu* database, QWidget* window, CatalogueDocument& document,
                        Progress& progress);

// Marks every line that holds the same program as another line (equal
// "Content CRC") and unmarks the others; the number of lines marked.
int markDuplicates(CatalogueDocument& document);
