#include "importers/forms/scanimport.h"

#include "importers/folderscan.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

MergeResult ScanIntoCatalogue(QWidget* parent, CatalogueDocument& document, Progress& progress,
                              const std::vector<std::string>& paths) {
    const FolderScanResult scan = ScanFiles(paths, true, progress);
    const MergeResult result = MergeScan(document, scan, progress);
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

bool ImportFolder(QWidget* parent, CatalogueDocument& document, Progress& progress,
                  MergeResult& result) {
    const QString folder =
        QFileDialog::getExistingDirectory(parent, QStringLiteral("Import folder"));
    if (folder.isEmpty())
        return false;
    result = ScanIntoCatalogue(parent, document, progress, {folder.toStdString()});
    return true;
}

namespace {

std::vector<std::string> LocalPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

} // namespace

ScanDropFilter::ScanDropFilter(QWidget* target,
                               std::function<void(const std::vector<std::string>&)> dropped)
    : QObject(target), m_dropped(std::move(dropped)) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool ScanDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (LocalPaths(drag->mimeData()).empty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> paths = LocalPaths(drop->mimeData());
        if (paths.empty())
            return false;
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
