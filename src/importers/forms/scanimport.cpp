/*
 * Brings files and folders into the catalogue, from a folder dialog or from a drop on a widget.
 * The dialog path ends in scanIntoCatalogue, which scans first, then merges what was found and
 * names the unreadable files last. The drop filter checks for local paths and hands them to its
 * callback. Paths travel as the byte strings pathBytes makes, not as QString.
 */
#include "importers/forms/scanimport.h"

#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "importers/folderscan.h"
#include "ui/contexthelp.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

MergeResult scanIntoCatalogue(QWidget* parent, CatalogueDocument& document, Progress& progress,
                              const std::vector<std::string>& paths) {
    (void)parent;
    const FolderScanResult scan = scanFiles(paths, true, progress);
    const MergeResult result = mergeScan(document, scan, progress);
    if (!scan.problems.empty()) {
        std::string text = "These files could not be read:\n";
        // At most 20 problems are named: with 23, the message lists 20 and ends with "... and 3
        // more".
        const std::size_t shown = std::min<std::size_t>(scan.problems.size(), 20);
        for (std::size_t i = 0; i < shown; ++i)
            text += "\n" + scan.problems[i];
        if (shown < scan.problems.size())
            text += "\n... and " + std::to_string(scan.problems.size() - shown) + " more";
        programUserInterface().showMessage(text);
    }
    return result;
}

QString chooseScanFolder(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Import folder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    setHelpContext(&dialog, kFolderImportHelp);
    installHelpKey(&dialog);
    // value(0) gives an empty string for an empty list, which runFolderImport takes as a cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

bool runFolderImport(QWidget* parent, CatalogueDocument& document, Progress& progress,
                     const std::function<QString()>& chooseFolder, MergeResult& result) {
    // An unset chooseFolder falls back to the dialog. On a cancel, result is left untouched.
    const QString folder = chooseFolder ? chooseFolder() : chooseScanFolder(parent);
    if (folder.isEmpty())
        return false;
    result = scanIntoCatalogue(parent, document, progress, {pathBytes(folder)});
    return true;
}

namespace {

std::vector<std::string> localPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(pathBytes(url.toLocalFile()));
    return paths;
}

} // namespace

ScanDropFilter::ScanDropFilter(QWidget* target,
                               std::function<void(const std::vector<std::string>&)> dropped)
    : QObject(target), m_dropped(std::move(dropped)) {
    // Qt sends drag events only to widgets that accept drops; without this the filter would see
    // none.
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool ScanDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so the cast fits either
        // case.
        auto* drag = static_cast<QDropEvent*>(event);
        if (localPaths(drag->mimeData()).empty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> paths = localPaths(drop->mimeData());
        if (paths.empty())
            return false;
        // A copy is reported even if a move was proposed, so the drag's source has no cause to
        // delete the files.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (m_dropped)
            m_dropped(paths);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
