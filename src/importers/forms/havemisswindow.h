#pragma once
// The "Have and miss" tool window: for each DAT file chosen (the same list
// the identify dialog keeps), how many of its games the catalogue holds and
// lacks, and the list of those it lacks, which can be saved as text.

#include "importers/identify.h"

#include <QDialog>

#include <string>
#include <vector>

class CatalogueDocument;
class QListWidget;
class QPushButton;
class QTreeWidget;

class HaveMissWindow final : public QDialog {
    Q_OBJECT
public:
    HaveMissWindow(QWidget* parent, CatalogueDocument& document);

    // Reads the DATs and counts again; the first DAT that cannot be read is
    // reported and left out.
    void setDatFiles(const std::vector<std::string>& files);
    // Counts again against the catalogue as it is now.
    void refresh();
    void selectDat(int index);
    // The text of the selected DAT's missing list (empty without one).
    std::string missingListText() const;
    // Writes missingListText() to a file; false with the reason.
    bool exportMissing(const std::string& path, std::string& error) const;

    QTreeWidget& counts() const { return *m_counts; }
    QListWidget& missing() const { return *m_missing; }

private:
    void showMissing();

    CatalogueDocument& m_document;
    std::vector<std::string> m_files;
    std::vector<DatFile> m_dats;
    std::vector<HaveMissReport> m_reports;
    QTreeWidget* m_counts;
    QListWidget* m_missing;
    QPushButton* m_export;
};
