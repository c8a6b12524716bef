#include "importers/forms/scanimport.h"

#include "importers/folderscan.h"

#include <QFileDialog>
#include <QMessageBox>

TMergeResult ScanIntoCatalogue(QWidget* parent, TCatalogueDocument& document, TProgress& progress,
                               const std::vector<std::string>& paths) {
    const TFolderScan scan = ScanFiles(paths, true, progress);
    const TMergeResult result = MergeScan(document, scan, progress);
    if (!scan.problems.empty()) {
        QString text = QStringLiteral("These files could not be read:\n");
        const std::size_t shown = std::min<std::size_t>(scan.problems.size(), 20);
        for (std::size_t i = 0; i < shown; ++i)
            text += QStringLiteral("\n") + QString::fromStdString(scan.problems[i]);
        if (shown < scan.problems.size())
            text += QStringLiteral("\n... and %1 more").arg(scan.problems.size() - shown);
        QMessageBox::warning(parent, QStringLiteral("Import folder"), text);
    }
    return result;
}

bool ImportFolder(QWidget* parent, TCatalogueDocument& document, TProgress& progress, TMergeResult& result) {
    const QString folder = QFileDialog::getExistingDirectory(parent, QStringLiteral("Import folder"));
    if (folder.isEmpty())
        return false;
    result = ScanIntoCatalogue(parent, document, progress, {folder.toStdString()});
    return true;
}
