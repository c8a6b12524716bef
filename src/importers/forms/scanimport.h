#pragma once
// The window's side of a folder scan: the folder dialog, the progress window
// and one message naming what could not be read.

#include "importers/importmerge.h"

#include <QObject>
#include <QString>

#include <functional>

#include <string>
#include <vector>

class QWidget;
class CatalogueDocument;
class Progress;

// Scans files and folders into the catalogue (archives included); the files
// and archives that could not be read are named in one message afterwards.
MergeResult scanIntoCatalogue(QWidget* parent, CatalogueDocument& document, Progress& progress,
                              const std::vector<std::string>& paths);

// Asks for a folder through chooseFolder (empty: cancelled) and scans it;
// false when the user cancelled.
bool runFolderImport(QWidget* parent, CatalogueDocument& document, Progress& progress,
                     const std::function<QString()>& chooseFolder, MergeResult& result);

// The help context of the folder import.
inline constexpr int kFolderImportHelp = 4080;

// The folder dialog of the folder import (F1 shows its topic); empty when cancelled.
QString chooseScanFolder(QWidget* parent);

// Accepts files and folders dropped on a widget (install it on a view's
// viewport) and hands their paths on.
class ScanDropFilter final : public QObject {
public:
    ScanDropFilter(QWidget* target, std::function<void(const std::vector<std::string>&)> dropped);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const std::vector<std::string>&)> m_dropped;
};
