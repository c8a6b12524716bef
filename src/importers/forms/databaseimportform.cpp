/*
 * Runs the database import wizard: one page picks the source folder, the other the found files,
 * data columns and drive folders, and the answers become one import request. RunImport() sets the
 * source through prepareImport(), shows the dialog and, once it is accepted, has importAccepted()
 * read the widgets and start the import. A change of folder, whether from the tree or from the
 * auto-search, goes through setFolder(), which leads to refreshFoundFiles() and refreshButtons();
 * these decide whether the second page can be reached. pageChanged() fills that page's columns and
 * drive map, so it must run after the found files are up to date.
 */
#include "importers/forms/databaseimportform.h"

#include "catalogue/catalogcolumns.h"
#include "catalogue/cataloguedocument.h"
#include "engine/asciitext.h"
#include "engine/paths.h"
#include "engine/progress.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "importers/databaseimport.h"
#include "ui/contexthelp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <set>

namespace {

// The page numbers must follow the order in which createPages() adds the tabs.
constexpr int kSelectPage = 0;
constexpr int kFoundPage = 1;
constexpr int kFileNameColumn = 0;
constexpr int kFileSizeColumn = 1;
// The found file's full path, kept apart from what the list shows.
constexpr int kPathRole = Qt::UserRole + 1;

// ---- Auto-search ------------------------------------------------------------

bool isSkippedFileSystem(const QByteArray& type) {
    // Pseudo file systems hold no files of a catalogue; network file systems
    // and optical discs are not the computer's own disks.
    static const std::set<QByteArray> skipped = {
        "autofs",          "binfmt_misc", "bpf",      "cgroup",      "cgroup2",     "configfs",
        "debugfs",         "devpts",      "devtmpfs", "efivarfs",    "fusectl",     "hugetlbfs",
        "mqueue",          "nsfs",        "proc",     "pstore",      "ramfs",       "rpc_pipefs",
        "securityfs",      "selinuxfs",   "squashfs", "sysfs",       "tmpfs",       "tracefs",
        "fuse.gvfsd-fuse", "fuse.portal", "nfs",      "nfs4",        "cifs",        "smb3",
        "smbfs",           "ncpfs",       "afs",      "9p",          "ceph",        "glusterfs",
        "fuse.sshfs",      "sshfs",       "davfs",    "fuse.davfs2", "fuse.rclone", "fuse.s3fs",
        "iso9660",         "udf",         "lustre",   "gfs2",        "ocfs2",       "virtiofs",
        "fuse.glusterfs",  "fuse.cephfs"};
    return skipped.count(type) != 0;
}

// Uses lstat(), so a link to a folder is not a folder here. That keeps the search from following
// links in a circle, and it is why a root has to be given by its real path. The device is written
// only when the result is true.
bool isDirectory(const std::string& path, dev_t* device = nullptr) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (device)
        *device = info.st_dev;
    return true;
}

std::string joinPath(const std::string& folder, const char* name) {
    return folder == "/" ? folder + name : folder + "/" + name;
}

// Done means the folder was walked without a hit and the walk goes on with its neighbours. Found
// and Stopped both end the walk of the whole root.
enum class SearchEnd { Done, Found, Stopped };

// Looks for a file by name under several roots, without regard to letter case. It keeps references
// to the roots, the name, the progress and the callback, so these must live as long as the search
// does. The counter runs on from one root to the next, as the total does.
class ProgramSearch final {
public:
    ProgramSearch(const std::vector<std::string>& roots, const std::string& fileName,
                  Progress& progress, const std::function<void(const std::string&)>& found)
        : m_roots(roots), m_fileName(fileName), m_progress(progress), m_found(found) {}

    // The sub-folders of a root that its search goes into.
    int countSubfolders(const std::string& root) {
        dev_t device{};
        if (!isDirectory(root, &device))
            return 0;
        int count = 0;
        forEachEntry(root, [&](const std::string& path, const char*, bool maybeFolder) {
            // The same test as in search(): the folders counted here are those for which the
            // counter moves later, so the bar's maximum fits its steps.
            if (maybeFolder && isSearchedFolder(path, device))
                ++count;
            return true;
        });
        return count;
    }

    // Searches one root; the counter moves once per folder of the root.
    SearchEnd searchRoot(const std::string& root) {
        dev_t device{};
        if (!isDirectory(root, &device))
            return SearchEnd::Done;
        return search(root, device, true);
    }

    // The folder of the latest hit. A later root with a hit overwrites it; it stays empty when
    // nothing is found.
    std::string lastFound;

private:
    // Calls visit for each entry but "." and ".." until it returns false. A folder that cannot be
    // opened is passed over without a message. During the recursion of search() the folders above
    // stay open.
    template <typename Visit> static void forEachEntry(const std::string& folder, Visit visit) {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            // Only a folder or an entry of unknown type needs a look at its status.
            const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
            if (!visit(joinPath(folder, name), name, maybeFolder))
                break;
        }
        ::closedir(dir);
    }

    // Staying on the root's device keeps the walk out of whatever is mounted below it: from "/" it
    // does not enter "/proc". A folder that is a root itself is left out too, or a home under "/"
    // would be walked twice.
    bool isSearchedFolder(const std::string& path, dev_t device) const {
        dev_t entryDevice{};
        if (!isDirectory(path, &entryDevice) || entryDevice != device)
            return false;
        // The other roots are searched on their own.
        return std::find(m_roots.begin(), m_roots.end(), path) == m_roots.end();
    }

    // Walks depth first, in the order the system lists the entries. The result travels up through
    // "end": each level hands on what its sub-folder returned, and anything but Done ends the
    // listing on every level above.
    SearchEnd search(const std::string& folder, dev_t device, bool atRoot) {
        SearchEnd end = SearchEnd::Done;
        forEachEntry(folder, [&](const std::string& path, const char* name, bool maybeFolder) {
            if (maybeFolder && isSearchedFolder(path, device)) {
                // Only the root's direct sub-folders were counted for the maximum, so only they
                // move the counter. Deeper folders report the same position again.
                if (atRoot)
                    ++m_counter;
                // Deep folders let the window repaint and the stop button act too.
                m_progress.SetPosition(m_counter);
                if (m_progress.Stopped()) {
                    end = SearchEnd::Stopped;
                    return false;
                }
                end = search(path, device, false);
                return end == SearchEnd::Done;
            }
            // A folder bearing the file's name is no hit. The check is needed here for folders
            // that were not entered, such as another root or a mount point. A link of that name
            // does count.
            if (sameTextAscii(name, m_fileName) && !isDirectory(path)) {
                lastFound = folder;
                // Called while the walk is still open; the callback can show the folder before the
                // next root is searched.
                m_found(folder);
                end = SearchEnd::Found;
                return false;
            }
            return true;
        });
        return end;
    }

    const std::vector<std::string>& m_roots;
    const std::string& m_fileName;
    Progress& m_progress;
    const std::function<void(const std::string&)>& m_found;
    int m_counter = 0;
};

// ---- The found-files list ---------------------------------------------------

// Draws the found files: the whole row in the highlight colour when selected,
// the check box, the file's icon, its path shortened in the middle and its
// size right-aligned, and a focus frame around the selected entry's path.
class FoundFileDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // A copy, because initStyleOption() fills in the text, icon and check state of this entry
        // and the option passed in is const.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const bool selected = opt.state.testFlag(QStyle::State_Selected);
        painter->save();
        painter->fillRect(opt.rect,
                          opt.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        if (opt.features.testFlag(QStyleOptionViewItem::HasCheckIndicator)) {
            QStyleOptionViewItem check = opt;
            check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
            // The check box is drawn from the entry's own check state, so any on, off or partial
            // flag already in the state is cleared first.
            check.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
            check.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
        }
        if (opt.features.testFlag(QStyleOptionViewItem::HasDecoration)) {
            const QRect iconRect =
                style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget);
            opt.icon.paint(painter, iconRect, Qt::AlignCenter,
                           opt.state.testFlag(QStyle::State_Enabled) ? QIcon::Normal
                                                                     : QIcon::Disabled);
        }
        QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        // Two pixels are left free on each side of the text; the focus frame below takes them
        // back.
        textRect.adjust(2, 0, -2, 0);
        const bool isName = index.column() == kFileNameColumn;
        // A path loses its middle, so that both its start and the file name at its end stay
        // readable; a size loses its end.
        const QString text = opt.fontMetrics.elidedText(
            opt.text, isName ? Qt::ElideMiddle : Qt::ElideRight, textRect.width());
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const Qt::Alignment alignment =
            (opt.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        painter->drawText(textRect, int(alignment), text);
        if (isName && selected && opt.state.testFlag(QStyle::State_HasFocus)) {
            QStyleOptionFocusRect focus;
            // Copies only the part common to all style options, such as palette and state; the
            // frame's own rectangle and background are set after it.
            focus.QStyleOption::operator=(opt);
            focus.rect = textRect.adjusted(-2, 0, 2, 0);
            // The frame hugs the text, two pixels on each side, but never outgrows the column: a
            // text 80 pixels wide gets a frame of 84, while a shortened one that fills the column
            // gets the column's width.
            focus.rect.setWidth(
                std::min(focus.rect.width(), opt.fontMetrics.horizontalAdvance(text) + 4));
            focus.backgroundColor = opt.palette.color(QPalette::Highlight);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }
};

// The file list shows only the main and companion files of the source; the
// folders above the listed one stay so that the list can show it.
class FileListFilter final : public QSortFilterProxyModel {
public:
    FileListFilter(std::function<bool(const std::string&)> listed, QObject* parent)
        : QSortFilterProxyModel(parent), m_listed(std::move(listed)) {}

    void setFolder(const QString& folder) {
        m_folder = folder;
        invalidateFilter();
    }
    // Needed when the answer of m_listed changes although the folder does not, as when
    // prepareImport() chooses another source. The proxy model does not notice that by itself.
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
        // Compared as text, so m_folder must be written as the model writes its paths; setFolder()
        // passes a cleaned path for that reason. Only the direct children of the folder are
        // judged, and everything elsewhere in the tree is let through.
        if (files->filePath(parent) != m_folder)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        return !files->isDir(index) && m_listed(pathBytes(files->filePath(index)));
    }

private:
    std::function<bool(const std::string&)> m_listed;
    QString m_folder;
};

} // namespace

// The home folder comes first, then the mounted volumes, and the search goes through them in this
// order. A folder reached twice, such as a home that is a volume of its own, is listed once,
// because the real paths are compared.
std::vector<std::string> autoSearchRoots() {
    std::vector<std::string> roots;
    auto add = [&roots](const QString& path) {
        if (path.isEmpty())
            return;
        // The real folder, so that a home reached through a link is still searched.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // canonicalFilePath() is empty for a path that does not exist; the cleaned path then
        // stands in, and isDirectory() decides about it.
        const std::string root = std::string(
            folderWithoutSlash(pathBytes(canonical.isEmpty() ? QDir::cleanPath(path) : canonical)));
        if (isDirectory(root) && std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    };
    add(QDir::homePath());
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || isSkippedFileSystem(volume.fileSystemType()))
            continue;
        add(volume.rootPath());
    }
    return roots;
}

// Goes over the roots twice: first to count their direct sub-folders, which gives the bar its
// maximum, then to search them. Each root ends at its first hit, so found is called at most once
// per root. The result is the last of these folders, or empty.
std::string searchProgramFile(const std::vector<std::string>& roots, const std::string& fileName,
                              Progress& progress,
                              const std::function<void(const std::string&)>& found) {
    ProgramSearch search(roots, fileName, progress, found);
    int total = 0;
    {
        ProgressScope scope(progress, int(roots.size()), "Scanning sub-directories ...", false);
        for (std::size_t i = 0; i < roots.size(); ++i) {
            total += search.countSubfolders(roots[i]);
            progress.SetPosition(int(i) + 1);
        }
    }
    ProgressScope scope(progress, total, "Searching " + fileName, true);
    // A stop ends the search of the root being searched; the flag stays set,
    // so every later root ends at its first folder.
    for (const std::string& root : roots)
        search.searchRoot(root);
    return search.lastFound;
}

// ---- The wizard -------------------------------------------------------------

TDatabaseimportform::TDatabaseimportform(CatalogueDocument& document, Progress& progress,
                                         QWidget* parent)
    // Modal, it stays above the main window anyway; not kept above every
    // window, so that the message boxes of the import core (parented to the
    // main window) can never hide behind it.
    : QDialog(parent, Qt::Dialog), m_document(document), m_progress(progress) {
    setObjectName(QStringLiteral("Databaseimportform"));
    setWindowTitle(QStringLiteral("Database import ..."));
    // autoSearch() asks this function object for its folders and does not call autoSearchRoots()
    // itself, so assigning another function changes where it looks.
    SearchRoots = [] { return autoSearchRoots(); };
    createPages();
    resize(580, 352);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    installHelpKey(this);
    // Comes after createPages(), because it works on both models, the found-files list and the
    // buttons of both pages.
    setFolder(QDir::homePath());
}

TDatabaseimportform::~TDatabaseimportform() = default;

void TDatabaseimportform::createPages() {
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->addTab(createSelectPage(), QStringLiteral("select data source"));
    m_pages->addTab(createFoundPage(), QStringLiteral("select found files for import"));
    // Hidden until refreshButtons() sees a folder that belongs to the source.
    m_pages->setTabVisible(kFoundPage, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pages);
    // Connected last: adding the first tab changes the current page, and pageChanged() is not
    // meant to run while the pages are being built.
    connect(m_pages, &QTabWidget::currentChanged, this, &TDatabaseimportform::pageChanged);
}

QWidget* TDatabaseimportform::createSelectPage() {
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    auto* intro = new QLabel(
        QStringLiteral(
            "Please select the directory with database files (or use 'Auto-search') ..."),
        page);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* splitter = new QSplitter(Qt::Horizontal, page);
    // The tree and the list have a model each, because their filters differ: this one lists
    // folders only, the other one files as well.
    m_folderModel = new QFileSystemModel(this);
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    m_folderModel->setRootPath(QString());
    m_folderTree = new QTreeView(splitter);
    m_folderTree->setObjectName(QStringLiteral("folders_TreeView"));
    m_folderTree->setModel(m_folderModel);
    for (int column = 1; column < m_folderModel->columnCount(); ++column)
        m_folderTree->hideColumn(column);
    m_folderTree->setHeaderHidden(true);
    // The selection model exists only after setModel(), and another setModel() would replace it
    // and drop this connection.
    connect(m_folderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { folderSelected(current); });

    m_fileModel = new QFileSystemModel(this);
    // Folders are let into this model too; FileListFilter drops those that lie directly in the
    // listed folder.
    m_fileModel->setFilter(QDir::Files | QDir::Hidden | QDir::System | QDir::AllDirs |
                           QDir::NoDotAndDotDot);
    m_fileFilter =
        new FileListFilter([this](const std::string& path) { return isListedFile(path); }, this);
    m_fileFilter->setSourceModel(m_fileModel);
    m_fileFilter->sort(0);
    m_fileList = new QListView(splitter);
    m_fileList->setObjectName(QStringLiteral("files_ListView"));
    m_fileList->setModel(m_fileFilter);
    // Every change of the file list refreshes the found files and the buttons.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_fileFilter, signal, this, [this] { refreshFoundFiles(); });
    // The model reads folders in the background, so this signal can arrive after the user has
    // moved on. The comparison ignores folders that are no longer shown.
    connect(m_fileModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        if (path == m_folder)
            refreshFoundFiles();
    });
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    m_pathLabel = new QLabel(page);
    m_pathLabel->setObjectName(QStringLiteral("path_Label"));
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_pathLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_autoSearch = new QPushButton(QStringLiteral("Auto-search..."), page);
    m_autoSearch->setObjectName(QStringLiteral("autosearch_Button"));
    m_autoSearch->setToolTip(QStringLiteral("search for SGD directory automatically"));
    // Buttons in a dialog answer to Enter by default. This is switched off here, so that Enter
    // does not start a search; Next keeps the default.
    m_autoSearch->setAutoDefault(false);
    connect(m_autoSearch, &QPushButton::clicked, this, &TDatabaseimportform::autoSearch);
    m_next = new QPushButton(QStringLiteral("Next"), page);
    m_next->setObjectName(QStringLiteral("next_Button"));
    m_next->setToolTip(QStringLiteral("continue..."));
    m_next->setEnabled(false);
    connect(m_next, &QPushButton::clicked, this, &TDatabaseimportform::nextPage);
    buttons->addWidget(m_autoSearch);
    buttons->addWidget(m_next);
    layout->addLayout(buttons);
    return page;
}

QWidget* TDatabaseimportform::createFoundPage() {
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    auto* intro = new QLabel(
        QStringLiteral(
            "Please select the found database files and data columns you want to import..."),
        page);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_foundFiles = new QTreeWidget(page);
    m_foundFiles->setObjectName(QStringLiteral("foundfiles_ListView"));
    m_foundFiles->setColumnCount(2);
    m_foundFiles->setHeaderLabels({QStringLiteral("File name:"), QStringLiteral("File size:")});
    m_foundFiles->headerItem()->setTextAlignment(kFileSizeColumn,
                                                 Qt::AlignRight | Qt::AlignVCenter);
    m_foundFiles->setColumnWidth(kFileNameColumn, 200);
    m_foundFiles->setColumnWidth(kFileSizeColumn, 100);
    m_foundFiles->setRootIsDecorated(false);
    m_foundFiles->setUniformRowHeights(true);
    m_foundFiles->setAllColumnsShowFocus(true);
    // The view does not take ownership of its delegate, so the list is made the delegate's parent
    // and deletes it.
    m_foundFiles->setItemDelegate(new FoundFileDelegate(m_foundFiles));
    // Ticking a file arrives here and enables or disables the import button. While
    // refreshFoundFiles() fills the list, the signals are blocked.
    connect(m_foundFiles, &QTreeWidget::itemChanged, this, [this] { refreshButtons(); });
    connect(m_foundFiles, &QTreeWidget::itemClicked, this, [this] { refreshButtons(); });
    left->addWidget(m_foundFiles, 1);

    // The drive map: which folder each DOS drive of the catalogue's paths stands for.
    auto* driveRow = new QHBoxLayout;
    m_driveMap = new QTableWidget(0, 2, page);
    m_driveMap->setObjectName(QStringLiteral("drivemap_Table"));
    m_driveMap->setHorizontalHeaderLabels({QStringLiteral("Drive"), QStringLiteral("Folder")});
    m_driveMap->setToolTip(
        QStringLiteral("the folder each DOS drive of the catalogue stands for (double-click to "
                       "change it)"));
    m_driveMap->verticalHeader()->hide();
    m_driveMap->horizontalHeader()->setStretchLastSection(true);
    m_driveMap->setColumnWidth(0, 50);
    m_driveMap->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_driveMap->setSelectionMode(QAbstractItemView::SingleSelection);
    m_driveMap->setMaximumHeight(90);
    driveRow->addWidget(m_driveMap, 1);
    m_chooseDriveFolder = new QPushButton(QStringLiteral("..."), page);
    m_chooseDriveFolder->setObjectName(QStringLiteral("drivefolder_Button"));
    m_chooseDriveFolder->setToolTip(QStringLiteral("chooses the folder of the selected drive"));
    m_chooseDriveFolder->setAutoDefault(false);
    m_chooseDriveFolder->setFixedWidth(28);
    connect(m_chooseDriveFolder, &QPushButton::clicked, this, [this] {
        const int row = m_driveMap->currentRow();
        // The current row is -1 when no drive is selected, for instance in an empty table.
        if (row < 0 || !ChooseDriveFolder)
            return;
        // Each row has a folder item, possibly with an empty text, because fillDriveMap() sets one
        // for every letter.
        const QString folder = ChooseDriveFolder(m_driveMap->item(row, 1)->text());
        // An empty answer means the folder dialog was cancelled: the folder shown stays.
        if (!folder.isEmpty())
            m_driveMap->item(row, 1)->setText(QDir::cleanPath(folder));
    });
    driveRow->addWidget(m_chooseDriveFolder, 0, Qt::AlignTop);
    left->addLayout(driveRow);
    // A function object like SearchRoots: the button looks it up at each click, so it can be
    // assigned after the connection is made and be replaced later.
    ChooseDriveFolder = [this](const QString& folder) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Folder of the drive"),
                                                 folder);
    };
    lists->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    auto* available = new QLabel(QStringLiteral("Available data columns:"), page);
    available->setAlignment(Qt::AlignCenter);
    right->addWidget(available);
    // Filled by fillDataColumns() with one line per column definition in the same order, which
    // dataColumnTicks() relies on.
    m_dataColumns = new QListWidget(page);
    m_dataColumns->setObjectName(QStringLiteral("datacolumns_CheckListBox"));
    right->addWidget(m_dataColumns, 1);
    lists->addLayout(right, 2);
    layout->addLayout(lists, 1);

    m_nonExisting = new QCheckBox(QStringLiteral("Import also non-existing files"), page);
    m_nonExisting->setObjectName(QStringLiteral("nonexisting_CheckBox"));
    layout->addWidget(m_nonExisting);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_previous = new QPushButton(QStringLiteral("Previous"), page);
    m_previous->setObjectName(QStringLiteral("previous_Button"));
    m_previous->setToolTip(QStringLiteral("continue..."));
    m_previous->setAutoDefault(false);
    connect(m_previous, &QPushButton::clicked, this, &TDatabaseimportform::previousPage);
    m_startImport = new QPushButton(QStringLiteral("Start import..."), page);
    m_startImport->setObjectName(QStringLiteral("startimport_Button"));
    m_startImport->setToolTip(
        QStringLiteral("imports the selected DAT files into Detected Games Database"));
    // Enabled by refreshButtons() as soon as one file is ticked.
    m_startImport->setEnabled(false);
    connect(m_startImport, &QPushButton::clicked, this, &TDatabaseimportform::startImport);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_startImport);
    layout->addLayout(buttons);
    return page;
}

// The answer depends on m_source, so the file filter has to be run again whenever the source
// changes.
bool TDatabaseimportform::isListedFile(const std::string& path) const {
    const ImportSource source = m_source;
    return isMainFile(source, path) || isCompanionFile(source, path);
}

void TDatabaseimportform::setFolder(const QString& folder) {
    // The cleaned form drops a trailing "/" and doubled slashes. The filter and the
    // directoryLoaded handler compare this text with the model's paths and would not match
    // otherwise.
    const QString cleaned = QDir::cleanPath(folder);
    m_folder = cleaned;
    // The filter must know the new folder before its index is mapped below; with the old one it
    // would still be judging the rows of the folder just left.
    static_cast<FileListFilter*>(m_fileFilter)->setFolder(cleaned);
    m_fileModel->setRootPath(cleaned);
    m_fileList->setRootIndex(m_fileFilter->mapFromSource(m_fileModel->index(cleaned)));
    const QModelIndex treeIndex = m_folderModel->index(cleaned);
    if (treeIndex.isValid() && m_folderTree->currentIndex() != treeIndex) {
        // Selecting the folder in the tree calls folderSelected(), which would start setFolder()
        // again inside this call. The flag makes it return at once.
        m_settingFolder = true;
        m_folderTree->setCurrentIndex(treeIndex);
        m_folderTree->scrollTo(treeIndex);
        m_settingFolder = false;
    }
    refreshFoundFiles();
}

void TDatabaseimportform::folderSelected(const QModelIndex& index) {
    if (m_settingFolder || !index.isValid())
        return;
    setFolder(m_folderModel->filePath(index));
}

void TDatabaseimportform::refreshFoundFiles() {
    m_pathLabel->setText(m_folder);
    // Entries listed again keep their ticks.
    std::set<std::string> ticked;
    for (int i = 0; i < m_foundFiles->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_foundFiles->topLevelItem(i);
        if (item->checkState(kFileNameColumn) == Qt::Checked)
            ticked.insert(pathBytes(item->data(kFileNameColumn, kPathRole).toString()));
    }
    // The folder is examined once here and the result is handed on to refreshButtons(), which
    // would otherwise examine it again.
    const SourceFolder folder = examineSourceFolder(m_source, pathBytes(m_folder));
    // Filling the list changes its items, and each change would run refreshButtons() and examine
    // the folder anew. The signals stay blocked until this method returns.
    const QSignalBlocker blocker(m_foundFiles);
    m_foundFiles->clear();
    static const QFileIconProvider icons;
    for (const FoundFile& file : folder.mainFiles) {
        const QString shown = pathString(file.path);
        auto* item = new QTreeWidgetItem(m_foundFiles);
        item->setText(kFileNameColumn, shown);
        item->setData(kFileNameColumn, kPathRole, shown);
        item->setToolTip(kFileNameColumn, shown);
        item->setIcon(kFileNameColumn, icons.icon(QFileInfo(shown)));
        item->setText(kFileSizeColumn, QString::number(file.size));
        item->setTextAlignment(kFileSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The ticks were read back from the items through pathBytes(), so a tick survives only if
        // pathString() and pathBytes() bring a path back unchanged.
        item->setCheckState(kFileNameColumn, ticked.count(file.path) ? Qt::Checked : Qt::Unchecked);
    }
    refreshButtons(folder);
}

// For ticks and clicks in the list, which bring no result of an examined folder with them: the
// folder is looked at again.
void TDatabaseimportform::refreshButtons() {
    refreshButtons(examineSourceFolder(m_source, pathBytes(m_folder)));
}

void TDatabaseimportform::refreshButtons(const SourceFolder& folder) {
    // Kept for later: fillDriveMap() and importRequest() use the settings file found by the latest
    // examination.
    m_settingsFile = folder.settingsFile;
    m_next->setEnabled(folder.isSourceFolder);
    // The second page can be reached only while the folder belongs to the source, either by its
    // tab or by the Next button.
    m_pages->setTabVisible(kFoundPage, folder.isSourceFolder);
    bool anyTicked = false;
    for (int i = 0; i < m_foundFiles->topLevelItemCount(); ++i)
        anyTicked |= m_foundFiles->topLevelItem(i)->checkState(kFileNameColumn) == Qt::Checked;
    m_startImport->setEnabled(anyTicked);
}

std::vector<std::string> TDatabaseimportform::foundFiles() const {
    std::vector<std::string> files;
    for (int i = 0; i < m_foundFiles->topLevelItemCount(); ++i)
        files.push_back(
            pathBytes(m_foundFiles->topLevelItem(i)->data(kFileNameColumn, kPathRole).toString()));
    return files;
}

// One entry per found file, in the order of foundFiles(); importRequest() pairs the two lists by
// position.
std::vector<bool> TDatabaseimportform::foundFileTicks() const {
    std::vector<bool> ticks;
    for (int i = 0; i < m_foundFiles->topLevelItemCount(); ++i)
        ticks.push_back(m_foundFiles->topLevelItem(i)->checkState(kFileNameColumn) == Qt::Checked);
    return ticks;
}

std::vector<bool> TDatabaseimportform::dataColumnTicks() const {
    std::vector<bool> ticks;
    for (int i = 0; i < m_dataColumns->count(); ++i)
        ticks.push_back(m_dataColumns->item(i)->checkState() == Qt::Checked);
    return ticks;
}

// Sources with fixed definitions return their own list. For the others the definitions come from
// m_definitions, which pageChanged() reads from a found file and clears at each page change, so
// the reference should not be kept beyond that.
const ColumnDefinitions& TDatabaseimportform::importDefinitions() const {
    const DatabaseSource* entry = databaseSource(m_source);
    return entry && entry->fixedDefinitions ? entry->definitions() : m_definitions;
}

void TDatabaseimportform::autoSearch() {
    const ImportSource source = m_source;
    if (source == ImportSource::None)
        return;
    // The wizard is modal: the progress window must be modal too while it
    // shows the search, or its stop button could not be reached.
    auto* progressWindow = dynamic_cast<QWidget*>(&m_progress);
    // Qt applies a new modality only when a window is shown the next time, so a window already
    // visible is left alone.
    const bool makeModal = progressWindow && !progressWindow->isVisible() &&
                           progressWindow->windowModality() == Qt::NonModal;
    if (makeModal)
        progressWindow->setWindowModality(Qt::ApplicationModal);
    // Each hit moves the wizard to its folder at once. With hits under several roots it ends at
    // the last one, so the returned folder is not needed.
    searchProgramFile(SearchRoots(), std::string(databaseSource(source)->programFile), m_progress,
                      [this](const std::string& folder) { setFolder(pathString(folder)); });
    if (makeModal) {
        // Hidden first, because the modality cannot be changed back while the window is visible.
        progressWindow->hide();
        progressWindow->setWindowModality(Qt::NonModal);
    }
}

void TDatabaseimportform::nextPage() {
    m_pages->setTabVisible(kFoundPage, true);
    // setCurrentIndex() sends no signal when the page is already the current one, so pageChanged()
    // is called directly to fill the page anew.
    if (m_pages->currentIndex() == kFoundPage)
        pageChanged();
    else
        m_pages->setCurrentIndex(kFoundPage);
}

void TDatabaseimportform::previousPage() {
    if (m_pages->currentIndex() == kSelectPage)
        pageChanged();
    else
        m_pages->setCurrentIndex(kSelectPage);
}

void TDatabaseimportform::pageChanged() {
    // Cleared on every change of page, also on the way back, so that definitions read from one
    // folder's table are not used for the next folder's.
    m_definitions.clear();
    if (m_pages->currentIndex() != kFoundPage)
        return;
    const ImportSource source = m_source;
    // Remembers whose columns the list shows; prepareImport() compares it with the new source to
    // see whether the page must be filled again.
    m_shownSource = m_source;
    const DatabaseSource* entry = databaseSource(source);
    if (entry && entry->fixedDefinitions) {
        fillDataColumns(entry->definitions());
    } else if (entry) {
        // The definitions are read from the first file found, whether it is ticked or not. Without
        // any file an empty path is passed.
        const std::vector<std::string> files = foundFiles();
        std::string error;
        if (DefinitionsFromTable(files.empty() ? std::string() : files.front(),
                                 entry->definitions(), m_definitions, error)) {
            fillDataColumns(m_definitions);
        } else {
            m_definitions.clear();
            if (!error.empty())
                programUserInterface().showMessage(error);
        }
    }
    // Done whatever became of the column definitions: the drive map depends only on the folder,
    // the source and the settings file.
    fillDriveMap();
}

void TDatabaseimportform::fillDataColumns(const ColumnDefinitions& definitions) {
    const ImportSource source = m_source;
    const std::vector<bool> ticks = initialTicks(source, definitions, m_document.DetectionTable());
    m_dataColumns->clear();
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        auto* item =
            new QListWidgetItem(utf8String(definitionLabel(definitions[i])), m_dataColumns);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
        // A forced column is always taken: its tick cannot be changed.
        if (isForcedKind(source, definitions[i].Kind))
            flags &= ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setFlags(flags);
        // A definition beyond the end of the tick list comes up without a tick.
        item->setCheckState(i < ticks.size() && ticks[i] ? Qt::Checked : Qt::Unchecked);
    }
}

void TDatabaseimportform::fillDriveMap() {
    const ImportSource source = m_source;
    const std::vector<std::string> files = foundFiles();
    const std::string mainFile = files.empty() ? std::string() : files.front();
    const DatabaseSource* entry = databaseSource(source);
    const std::vector<std::string> directories =
        entry ? entry->dosDirectories(mainFile, m_settingsFile) : std::vector<std::string>();
    DriveMap remembered;
    remembered.load();
    // The table is built anew each time the page is filled, so folders changed on an earlier visit
    // give way to a fresh guess from the saved map.
    const DriveMap guess = DriveMap::guess(pathBytes(m_folder), directories, remembered);
    // Every drive the catalogue names gets a line, mapped or not (a path
    // without a drive lies on C:).
    std::set<char> letters;
    // The set keeps each letter once and in order: "D:\DEMOS", "C:\GAMES" and "\UTILS" give the
    // lines C and D.
    for (const std::string& directory : directories) {
        if (const char letter = dosDriveLetter(directory))
            letters.insert(upCaseChar(letter));
        else if (!directory.empty() && directory.front() == '\\')
            letters.insert('C');
    }
    // Remembered letters that this catalogue does not name get a line too. importAccepted() saves
    // the map read from this table, and save() deletes the letters missing from it, so leaving
    // them out would remove them from the settings.
    for (const auto& [letter, folder] : guess.entries())
        letters.insert(letter);
    m_driveMap->setRowCount(0);
    for (const char letter : letters) {
        const int row = m_driveMap->rowCount();
        m_driveMap->insertRow(row);
        auto* drive = new QTableWidgetItem(QString(QLatin1Char(letter)) + QLatin1Char(':'));
        // Not editable, because driveMap() takes the letter back from this text: "C:" gives 'C'.
        drive->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_driveMap->setItem(row, 0, drive);
        m_driveMap->setItem(row, 1, new QTableWidgetItem(pathString(guess.folder(letter))));
    }
}

DriveMap TDatabaseimportform::driveMap() const {
    DriveMap map;
    for (int row = 0; row < m_driveMap->rowCount(); ++row) {
        const std::string drive = pathBytes(m_driveMap->item(row, 0)->text());
        const QTableWidgetItem* folder = m_driveMap->item(row, 1);
        const std::string path = folder ? pathBytes(folder->text().trimmed()) : std::string();
        // A line whose folder is empty or only blanks leaves its letter unmapped, so emptying a
        // folder is the way to forget a drive.
        if (!drive.empty() && !path.empty())
            map.set(drive.front(), path);
    }
    // The base folder has no line in the table. It is the folder shown in the wizard, from which
    // the catalogue's relative paths are taken.
    map.setBaseFolder(pathBytes(m_folder));
    return map;
}

void TDatabaseimportform::startImport() {
    // The ticked columns are created in the games table before the dialog closes, and the roles
    // are applied once the new columns are there. accept() then ends exec() in RunImport(), which
    // goes on with the import itself.
    CreateImportColumns(m_document.DetectionTable(), importDefinitions(), dataColumnTicks());
    ApplyColumnRoles(m_document.DetectionTable());
    accept();
}

void TDatabaseimportform::prepareImport(ImportSource source) {
    // Set before everything else: the file filter, the found files and the data columns all read
    // m_source.
    m_source = source;
    const DatabaseSource* entry = databaseSource(source);
    setWindowTitle(entry ? utf8String(entry->wizardCaption) : QString());
    setHelpContext(this, entry ? entry->helpContext : 0);
    static_cast<FileListFilter*>(m_fileFilter)->refilter();
    // Runs before pageChanged() below, which takes its definitions and DOS directories from the
    // found files and the settings file set here.
    refreshFoundFiles();
    // The data columns shown belong to the source last used: another source's
    // list is filled anew.
    if (m_pages->currentIndex() == kFoundPage && m_shownSource != m_source)
        pageChanged();
}

ImportRequest TDatabaseimportform::importRequest() const {
    ImportRequest request;
    request.source = m_source;
    const std::vector<std::string> files = foundFiles();
    const std::vector<bool> ticks = foundFileTicks();
    // Files without a tick are passed on as well, each with its tick, so the import core sees the
    // whole list.
    for (std::size_t i = 0; i < files.size(); ++i)
        request.files.push_back({files[i], ticks[i]});
    request.definitions = importDefinitions();
    request.ticked = dataColumnTicks();
    request.importNonExisting = m_nonExisting->isChecked();
    request.settingsFile = m_settingsFile;
    request.driveMap = driveMap();
    return request;
}

DatabaseImportResult TDatabaseimportform::importAccepted() {
    // The widgets keep their contents after the dialog has closed, so the user's choices can still
    // be read here. The request is built once, and the same drive map is both saved and imported
    // with.
    const ImportRequest request = importRequest();
    // The map the user saw (and perhaps changed) is the one to offer next time.
    request.driveMap.save();
    return runDatabaseImport(m_document, request, m_progress, programUserInterface());
}

// Returns false and leaves result untouched when the user cancels. The folder, ticks and page stay
// in the widgets, so a later call on the same wizard starts from them.
bool TDatabaseimportform::RunImport(ImportSource source, DatabaseImportResult& result) {
    prepareImport(source);
    if (exec() != QDialog::Accepted)
        return false;
    result = importAccepted();
    return true;
}
