/*
 * Compares a list of DAT files with the catalogue and shows, for the selected DAT, the games that
 * are missing. setDatFiles reads the files and ends in refresh, which counts against the
 * catalogue's table and rebuilds the rows; a change of the current row then refills the missing
 * list. The files, the parsed DATs, the reports and the tree rows share one index, so a row number
 * finds the matching entry in each. The export writes the missing games of that same row.
 */
#include "importers/forms/havemisswindow.h"

#include "catalogue/cataloguedocument.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "importers/forms/identifyform.h"
#include "ui/contexthelp.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The menu command that opens this window carries the same number, so the two have to change
// together.
constexpr int kHaveMissHelp = 4100;

} // namespace

// The window starts empty and is filled by setDatFiles. The document is held by reference and must
// outlive the window. The widgets made here without a parent become children of the dialog through
// its layout and are deleted with it.
HaveMissWindow::HaveMissWindow(QWidget* parent, CatalogueDocument& document)
    : QDialog(parent, Qt::Tool), m_document(document) {
    setObjectName(QStringLiteral("HaveMissWindow"));
    setWindowTitle(QStringLiteral("Have and miss"));
    setHelpContext(this, kHaveMissHelp);
    auto* layout = new QVBoxLayout(this);
    m_counts = new QTreeWidget;
    m_counts->setObjectName(QStringLiteral("CountsTree"));
    m_counts->setRootIsDecorated(false);
    m_counts->setHeaderLabels({QStringLiteral("DAT file"), QStringLiteral("Games"),
                               QStringLiteral("Have"), QStringLiteral("Missing")});
    m_counts->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Otherwise the last column would stretch as well and take part of the spare width meant for
    // column 0.
    m_counts->header()->setStretchLastSection(false);
    layout->addWidget(m_counts);
    auto* label = new QLabel(QStringLiteral("&Missing games:"));
    layout->addWidget(label);
    m_missing = new QListWidget;
    m_missing->setObjectName(QStringLiteral("MissingList"));
    label->setBuddy(m_missing);
    layout->addWidget(m_missing, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add DAT ..."));
    add->setObjectName(QStringLiteral("AddDatButton"));
    auto* refreshButton = new QPushButton(QStringLiteral("&Refresh"));
    refreshButton->setObjectName(QStringLiteral("RefreshButton"));
    m_export = new QPushButton(QStringLiteral("&Export ..."));
    m_export->setObjectName(QStringLiteral("ExportButton"));
    auto* close = new QPushButton(QStringLiteral("&Close"));
    buttons->addWidget(add);
    buttons->addWidget(refreshButton);
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_counts, &QTreeWidget::currentItemChanged, this, [this] { showMissing(); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(add, &QPushButton::clicked, this, [this] {
        const QStringList chosen =
            QFileDialog::getOpenFileNames(this, QStringLiteral("Add DAT files"), QString(),
                                          QStringLiteral("DAT files (*.dat *.xml);;All files (*)"));
        // This must be a copy: setDatFiles clears m_files before it walks through its argument, so
        // handing it m_files itself would leave nothing to read. New files go to the end. A
        // cancelled picker returns an empty list, and the present files are then simply read
        // again.
        std::vector<std::string> files = m_files;
        for (const QString& file : chosen)
            if (std::find(files.begin(), files.end(), pathBytes(file)) == files.end())
                files.push_back(pathBytes(file));
        rememberDatFiles(files);
        setDatFiles(files);
    });
    connect(m_export, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getSaveFileName(this, QStringLiteral("Export missing games"), QString(),
                                         QStringLiteral("Text files (*.txt);;All files (*)"));
        if (file.isEmpty())
            return;
        std::string error;
        if (!exportMissing(pathBytes(file), error))
            programUserInterface().showMessage("File writing error!\n\n" + error);
    });
    resize(560, 420);
}

// Replaces the whole list. An unreadable file gets its message and is left out of m_files and
// m_dats alike, which keeps the two in step: with a, b and c given and b unreadable, index 1 is c
// in both. The reports and rows still belong to the old list until refresh runs at the end.
void HaveMissWindow::setDatFiles(const std::vector<std::string>& files) {
    m_files.clear();
    m_dats.clear();
    for (const std::string& file : files) {
        Result<DatFile> dat = readDatFile(file);
        if (!dat) {
            programUserInterface().showMessage("DAT file not readable!\n\n" + file + ": " +
                                               dat.errorString());
            continue;
        }
        m_files.push_back(file);
        m_dats.push_back(std::move(*dat));
    }
    refresh();
}

// Works on the DATs already in memory; a DAT file changed on disk is noticed only when setDatFiles
// reads it again.
void HaveMissWindow::refresh() {
    // Taken before the rows are cleared, because clearing deletes the current item. Without a
    // current item the index is -1, which becomes 0, the first row.
    const int current = std::max(0, m_counts->indexOfTopLevelItem(m_counts->currentItem()));
    m_reports.clear();
    m_counts->clear();
    for (std::size_t i = 0; i < m_dats.size(); ++i) {
        m_reports.push_back(haveMiss(m_document.DetectionTable(), m_dats[i]));
        const HaveMissReport& report = m_reports.back();
        // A DAT that gives no name of its own is shown under its file path.
        const std::string& name = m_dats[i].name.empty() ? m_files[i] : m_dats[i].name;
        auto* item = new QTreeWidgetItem({utf8String(name), QString::number(report.games),
                                          QString::number(report.have.size()),
                                          QString::number(report.missing.size())});
        item->setToolTip(0, pathString(m_files[i]));
        for (int column = 1; column < 4; ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        m_counts->addTopLevelItem(item);
    }
    for (int column = 1; column < 4; ++column)
        m_counts->resizeColumnToContents(column);
    // Keeps the selection at its old position, limited to the last DAT: with index 2 current
    // before and two DATs now, min(2, 1) selects index 1.
    if (!m_dats.empty())
        selectDat(std::min(current, static_cast<int>(m_dats.size()) - 1));
    // Selecting a row may already have filled the list through currentItemChanged. Without DATs no
    // row gets selected, and this call is what empties the list and disables Export.
    showMissing();
}

// An index outside the rows yields no item and leaves the selection alone.
void HaveMissWindow::selectDat(int index) {
    if (QTreeWidgetItem* item = m_counts->topLevelItem(index))
        m_counts->setCurrentItem(item);
}

void HaveMissWindow::showMissing() {
    m_missing->clear();
    const int index = m_counts->indexOfTopLevelItem(m_counts->currentItem());
    m_export->setEnabled(index >= 0);
    // The check against m_reports covers a row change signalled while refresh has emptied the
    // reports.
    if (index < 0 || index >= static_cast<int>(m_reports.size()))
        return;
    // The report holds positions in dat.games, not names: missing = {0, 4} lists games[0] and
    // games[4]. The positions fit only the DAT the report was made from, hence the shared index.
    const DatFile& dat = m_dats[std::size_t(index)];
    QStringList names;
    for (const int g : m_reports[std::size_t(index)].missing)
        names.push_back(utf8String(datFullName(dat, dat.games[std::size_t(g)])));
    m_missing->addItems(names);
}

std::string HaveMissWindow::missingListText() const {
    const int index = m_counts->indexOfTopLevelItem(m_counts->currentItem());
    if (index < 0 || index >= static_cast<int>(m_reports.size()))
        return {};
    return missingText(m_dats[std::size_t(index)], m_reports[std::size_t(index)]);
}

bool HaveMissWindow::exportMissing(const std::string& path, std::string& error) const {
    QFile file(pathString(path));
    const std::string text = missingListText();
    // The steps run in order and stop at the first failure, so errorString describes that step.
    // The flush belongs to the test because QFile buffers what is written, and a full disk may
    // show only then. Without the Text flag the bytes go out unchanged.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.flush()) {
        error = file.errorString().toStdString();
        return false;
    }
    return true;
}
