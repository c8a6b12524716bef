/*
 * Fills the docked panes from the current games line and keeps slow file work off the window's
 * thread. Model and dock signals end in scheduleRefresh(), which queues one refreshPanes(); that
 * compares the file names the line now gives with the m_shown... strings and reloads just the
 * panes that differ. Text and "Extra screen" files are read at once, while pictures and the line's
 * own file go to two thread pools whose results come back as queued calls. Each such request takes
 * a new generation number, and a result carrying an older one is dropped. The screen pane has two
 * sources: an "Extra screen" file wins, otherwise the screen found in the line's own file is
 * shown.
 */
#include "catalogue/forms/detaildocks.h"

#include "catalogue/flags.h"
#include "catalogue/linefile.h"
#include "catalogue/mainsettings.h"
#include "engine/databasegrid.h"
#include "engine/textcodec.h"
#include "formats/supportedfilelist.h"
#include "spectrum/forms/filecontentsdock.h"
#include "spectrum/forms/pictureview.h"
#include "spectrum/forms/screenview.h"
#include "spectrum/pictureformat.h"
#include "spectrum/spectrumcontents.h"
#include "ui/contexthelp.h"
#include "ui/databasegridmodel.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kScreenFormat = 11;

QAction* makeAction(QObject* owner, const char* name, const char* caption, const char* hint,
                    int help) {
    auto* action = new QAction(utf8String(caption), owner);
    action->setObjectName(utf8String(name));
    action->setToolTip(utf8String(hint));
    action->setStatusTip(utf8String(hint));
    // Commands start disabled; a pane enables its own once it has something to work on.
    action->setEnabled(false);
    setHelpContext(action, help);
    return action;
}

// Each pane's toolbar sits at the top of its tool window, beside what it works on.
QToolBar* makeToolBar(QWidget& panel, const char* name, const char* title, int help) {
    auto* bar = new QToolBar(utf8String(title), &panel);
    bar->setObjectName(utf8String(name));
    bar->setIconSize(QSize(16, 16));
    // A narrow tool window folds the commands it cannot fit into the toolbar's extension menu.
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setHelpContext(bar, help);
    // Index 0 puts the bar above the caption and the view. It is placed only when the panel
    // already has a QVBoxLayout, so the layout must exist before this call.
    if (auto* layout = qobject_cast<QVBoxLayout*>(panel.layout()))
        layout->insertWidget(0, bar);
    return bar;
}

} // namespace

DetailDocks::DetailDocks(QMainWindow& window, TDatabaseGrid& games, QAbstractItemModel& gamesModel)
    : QObject(&window), m_window(window), m_games(games) {
    // With one thread per pool the jobs run one after another, so at most one outdated job is
    // running while the newest waits, and clear() removes the ones still waiting.
    m_decoder.setMaxThreadCount(1);
    m_reader.setMaxThreadCount(1);

    // Inlay card.
    auto* inlayPanel = new QWidget;
    auto* inlayLayout = new QVBoxLayout(inlayPanel);
    inlayLayout->setContentsMargins(2, 2, 2, 2);
    QLabel* inlayLabel = nullptr;
    m_pictureView = new PictureView(inlayPanel);
    // makeDock() creates the caption label, so it has to run before the label can be added to the
    // layout; adding the label before the view puts it on top.
    m_inlayDock = makeDock("InlayCardToolWindow", "Inlay card tool window", "Inlay card:", 400,
                           inlayPanel, &inlayLabel);
    inlayLayout->addWidget(inlayLabel);
    inlayLayout->addWidget(m_pictureView, 1);

    // Extra screen: the view brings its own label.
    m_screenView = new ScreenView;
    // The null caption tells makeDock() to use the label the ScreenView already has.
    m_screenDock = makeDock("ExtraScreenToolWindow", "Extra screen tool window", nullptr, 410,
                            m_screenView, nullptr);

    // Extra info.
    auto* infoPanel = new QWidget;
    auto* infoLayout = new QVBoxLayout(infoPanel);
    infoLayout->setContentsMargins(2, 2, 2, 2);
    QLabel* infoLabel = nullptr;
    m_infoView = new QPlainTextEdit(infoPanel);
    m_infoView->setObjectName(QStringLiteral("extrainfo_RichEdit"));
    m_infoView->setReadOnly(true);
    m_infoView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_infoView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_infoView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_infoDock = makeDock("ExtraInfoToolWindow", "Extra info tool window", "Extra info:", 420,
                          infoPanel, &infoLabel);
    infoLayout->addWidget(infoLabel);
    infoLayout->addWidget(m_infoView, 1);

    window.addDockWidget(Qt::RightDockWidgetArea, m_inlayDock);
    window.addDockWidget(Qt::RightDockWidgetArea, m_screenDock);
    window.addDockWidget(Qt::RightDockWidgetArea, m_infoDock);

    // File contents: off until the user opens it.
    m_contentsDock = new FileContentsDock(&window);
    window.addDockWidget(Qt::RightDockWidgetArea, m_contentsDock);
    m_contentsDock->hide();
    connect(m_contentsDock, &FileContentsDock::screenChosen, this,
            [this](const ScreenBytes& screen, const QString& origin) {
                showScreenBytes(screen.data(), origin);
            });

    // Toolbars and their commands.
    m_pictureStretchAction =
        makeAction(this, "PictureStretchAction", "st&retch picture to window size",
                   "toggles the stretching to window size", 2190);
    m_pictureStretchAction->setCheckable(true);
    m_pictureStretchAction->setChecked(true);
    // triggered comes from the user's action and not from setChecked(), so SetPictureStretch() can
    // set the check mark without calling itself again.
    connect(m_pictureStretchAction, &QAction::triggered, this,
            [this](bool on) { SetPictureStretch(on); });
    m_pictureProportionalAction =
        makeAction(this, "PictureProportionalAction", "toggle &proportional stretching",
                   "toggles the proportional stretching", 2200);
    m_pictureProportionalAction->setCheckable(true);
    m_pictureProportionalAction->setChecked(true);
    connect(m_pictureProportionalAction, &QAction::triggered, this,
            [this](bool on) { SetPictureProportional(on); });
    QToolBar* inlayBar = makeToolBar(*inlayPanel, "InlayCardViewBar", "Inlay Card View Bar", 60);
    inlayBar->addAction(m_pictureStretchAction);
    inlayBar->addAction(m_pictureProportionalAction);

    m_fontAction =
        makeAction(this, "TextFontAction", "Select &font ...", "select display font", 2210);
    // The font goes through the same setters that applySettings() uses, and SaveSettings() later
    // reads it back from the view.
    connect(m_fontAction, &QAction::triggered, this, [this] {
        bool accepted = false;
        const QFont font = QFontDialog::getFont(&accepted, m_infoView->font(), &m_window);
        if (accepted) {
            SetTextFontName(font.family());
            SetTextFontSize(font.pointSize());
        }
    });
    m_copyAction = makeAction(this, "TextCopyAction", "&Copy", "copy to clipboard", 2220);
    connect(m_copyAction, &QAction::triggered, m_infoView, &QPlainTextEdit::copy);
    QToolBar* textBar = makeToolBar(*infoPanel, "TextViewerViewBar", "Text viewer view bar", 70);
    textBar->addAction(m_fontAction);
    textBar->addAction(m_copyAction);

    QToolBar* screenBar = makeToolBar(*m_screenView, "ScreenViewBar", "Screen$ View Bar", 50);
    screenBar->addWidget(m_screenView->zoomBox());
    screenBar->addAction(m_screenView->stretchAction());
    screenBar->addAction(m_screenView->coloursAction());
    screenBar->addAction(m_screenView->gridAction());
    screenBar->addAction(m_screenView->blinkingAction());
    // The shortcuts work wherever the focus is in the window.
    window.addActions({m_screenView->coloursAction(), m_screenView->gridAction(),
                       m_screenView->blinkingAction()});

    // What can change the panes: the current line, edits, lines coming and going,
    // a tool window shown or hidden.
    connect(&gamesModel, &QAbstractItemModel::dataChanged, this, &DetailDocks::scheduleRefresh);
    connect(&gamesModel, &QAbstractItemModel::modelReset, this, &DetailDocks::scheduleRefresh);
    connect(&gamesModel, &QAbstractItemModel::layoutChanged, this, &DetailDocks::scheduleRefresh);
    connect(&gamesModel, &QAbstractItemModel::rowsInserted, this, &DetailDocks::scheduleRefresh);
    connect(&gamesModel, &QAbstractItemModel::rowsRemoved, this, &DetailDocks::scheduleRefresh);
    connect(&gamesModel, &QAbstractItemModel::columnsInserted, this, &DetailDocks::scheduleRefresh);
    connect(&gamesModel, &QAbstractItemModel::columnsRemoved, this, &DetailDocks::scheduleRefresh);
    // The current line and the table's structure are reported by signals that only
    // DatabaseGridModel has; with another model the panes follow just the standard signals above.
    if (auto* model = qobject_cast<DatabaseGridModel*>(&gamesModel)) {
        connect(model, &DatabaseGridModel::currentCellChanged, this, &DetailDocks::scheduleRefresh);
        connect(model, &DatabaseGridModel::structureChanged, this, &DetailDocks::scheduleRefresh);
    }
    // Closing a tool window counts as a change because currentValue() then gives an empty name:
    // the pane is cleared, and opening it again loads the file anew.
    for (QDockWidget* dock :
         {m_inlayDock, m_screenDock, m_infoDock, static_cast<QDockWidget*>(m_contentsDock)})
        connect(dock, &QDockWidget::visibilityChanged, this, &DetailDocks::scheduleRefresh);
    connect(m_screenDock, &QDockWidget::visibilityChanged, this,
            [this](bool visible) { m_screenView->setShownInToolWindow(visible); });
    // On the application object the filter sees the events of every object in the GUI thread, so
    // eventFilter() tests the event type before anything else.
    QCoreApplication::instance()->installEventFilter(this);
    // The first refresh waits for the event loop, after the constructor has finished.
    scheduleRefresh();
}

bool DetailDocks::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QAction* grid = m_screenView->gridAction();
    auto* widget = qobject_cast<QWidget*>(watched);
    // Dialogs and floating tool windows are windows of their own, so keys typed there pass
    // through. With the grid command disabled the key passes too and reaches the menu.
    if (widget == nullptr || widget->window() != &m_window || !grid->isEnabled() ||
        QKeySequence(key->keyCombination()) != grid->shortcut())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // the key comes as a key press instead of a menu mnemonic
        return true;
    }
    // Returning true after the trigger swallows the key press, so the focused widget doesn't
    // handle it as well.
    grid->trigger();
    return true;
}

DetailDocks::~DetailDocks() {
    // Jobs hold a pointer to this object and post their results to it. Waiting jobs are removed
    // and the running one is awaited before the members go away; a result already posted is
    // discarded by Qt together with its receiver.
    m_decoder.clear();
    m_decoder.waitForDone();
    m_reader.clear();
    m_reader.waitForDone();
}

QDockWidget* DetailDocks::makeDock(const char* name, const char* title, const char* caption,
                                   int help, QWidget* content, QLabel** label) {
    auto* dock = new QDockWidget(utf8String(title), &m_window);
    dock->setObjectName(utf8String(name));
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    setHelpContext(dock, help);
    dock->setWidget(content);
    // A null caption is allowed only when content is a ScreenView, because the static_cast doesn't
    // check it.
    QLabel* shown = caption != nullptr ? new QLabel(utf8String(caption), content)
                                       : static_cast<ScreenView*>(content)->caption();
    if (label != nullptr)
        *label = shown;
    // The label shows only while the tool window is docked.
    connect(dock, &QDockWidget::topLevelChanged, shown,
            [shown](bool floating) { shown->setVisible(!floating); });
    return dock;
}

QList<QAction*> DetailDocks::toolWindowActions() const {
    return {m_inlayDock->toggleViewAction(), m_screenDock->toggleViewAction(),
            m_infoDock->toggleViewAction(), m_contentsDock->toggleViewAction()};
}

void DetailDocks::applySettings(const MainSettings& settings) {
    ScreenView& view = *m_screenView;
    view.SetScreenStretch(settings.ScreensStretch);
    // The saved zoom is applied only when stretching is off; otherwise the view keeps the zoom it
    // has.
    if (!settings.ScreensStretch)
        view.SetZoom(settings.ScreensZoom);
    view.SetScreenGrid(settings.ScreensGrid);
    view.SetScreenColours(settings.ScreensColours);
    view.SetScreenBlinking(settings.ScreensBlinking);
    SetTextFontName(utf8String(settings.TextInfoFontName));
    SetTextFontSize(settings.TextInfoFontSize);
    SetPictureStretch(settings.PicViewStretch);
    SetPictureProportional(settings.PicViewProportional);
}

void DetailDocks::SaveSettings(MainSettings& settings) const {
    const ScreenView& view = *m_screenView;
    // The values come from the live view and actions rather than from a copy, so whatever the user
    // changed through the toolbars is included.
    settings.ScreensZoom = view.zoom();
    settings.ScreensStretch = view.stretchAction()->isChecked();
    settings.ScreensGrid = view.gridAction()->isChecked();
    settings.ScreensColours = view.coloursAction()->isChecked();
    settings.ScreensBlinking = view.blinkingAction()->isChecked();
    settings.TextInfoFontName = utf8Bytes(m_infoView->font().family());
    // pointSize() is -1 for a font sized in pixels; SetTextFontSize() ignores such a value when
    // the settings are applied again.
    settings.TextInfoFontSize = m_infoView->font().pointSize();
    settings.PicViewStretch = m_pictureStretchAction->isChecked();
    settings.PicViewProportional = m_pictureProportionalAction->isChecked();
}

void DetailDocks::SetPictureStretch(bool on) {
    m_pictureStretchAction->setChecked(on);
    // The stretch command is enabled only while a picture is shown, so its state stands for that
    // here. Turning stretching on with an empty pane leaves the proportional command grey until
    // pictureDecoded() enables it.
    m_pictureProportionalAction->setEnabled(on && m_pictureStretchAction->isEnabled());
    m_pictureView->setStretch(on);
}

void DetailDocks::SetPictureProportional(bool on) {
    m_pictureProportionalAction->setChecked(on);
    m_pictureView->setProportional(on);
}

void DetailDocks::SetTextFontName(const QString& name) {
    QFont font = m_infoView->font();
    font.setFamily(name);
    m_infoView->setFont(font);
}

void DetailDocks::SetTextFontSize(int size) {
    // QFont accepts only point sizes above 0, so anything else leaves the current size alone.
    if (size <= 0)
        return;
    QFont font = m_infoView->font();
    font.setPointSize(size);
    m_infoView->setFont(font);
}

void DetailDocks::scheduleRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a change arriving while the panes reload can queue
        // another one instead of being lost.
        m_refreshPending = false;
        refreshPanes();
    });
}

std::string DetailDocks::currentValue(const char* column, const QDockWidget* dock) const {
    if (dock->isHidden())
        return {};
    return lineCompanionFile(m_games, m_games.Row(), column);
}

void DetailDocks::refreshPanes() {
    ++m_refreshes;
    const std::string info = currentValue("Extra info", m_infoDock);
    if (info != m_shownInfo)
        showInfo(info);
    // The screen comes before the contents: whether the line's own file is needed depends on the
    // "Extra screen" name being empty, and readContents() relies on m_shownScreen being up to
    // date.
    const std::string screen = currentValue("Extra screen", m_screenDock);
    const bool screenChanged = screen != m_shownScreen;
    if (screenChanged)
        showScreen(screen);
    // Without an "Extra screen" file the pane shows the screen the line's own
    // file holds; the file is read beside the window, as pictures are decoded.
    const std::string contents = contentsKey(screen.empty() && !m_screenDock->isHidden());
    // A new key starts a read, and contentsRead() shows the screen later. With the same key but an
    // "Extra screen" name that has just become empty, as when its cell is cleared while the file
    // contents window is open, showScreen() has blanked the pane and the contents in memory can
    // fill it without another read.
    if (contents != m_shownContents)
        readContents(contents);
    else if (screenChanged && screen.empty())
        showFileScreen();
    const std::string inlay = currentValue("Inlay card", m_inlayDock);
    if (inlay != m_shownInlay)
        showInlay(inlay);
}

void DetailDocks::showInfo(const std::string& file) {
    // Recorded before the file is tried, so a missing or unreadable file isn't tried again at each
    // refresh while the name stays the same.
    m_shownInfo = file;
    m_fontAction->setEnabled(false);
    m_copyAction->setEnabled(false);
    QFile text(pathString(file));
    // isFile() also turns away a folder. An empty name, a missing file and a failed open all end
    // in an empty pane with its commands disabled.
    if (file.empty() || !QFileInfo(text).isFile() || !text.open(QIODevice::ReadOnly)) {
        m_infoView->clear();
        return;
    }
    const QByteArray bytes = text.readAll();
    m_infoView->setPlainText(
        displayString(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    m_fontAction->setEnabled(true);
    m_copyAction->setEnabled(true);
}

void DetailDocks::showScreen(const std::string& file) {
    m_shownScreen = file;
    // An "Extra screen" file replaces a screen taken from the line's own file, so the note of
    // where that one came from has to go as well.
    forgetScreenOrigin();
    m_screenView->setCommandsEnabled(false);
    QFile screen(pathString(file));
    // Accepts only a file of the screen format with exactly kScreenDataSize bytes. For a missing
    // file size() is 0, so it fails here before being opened.
    if (file.empty() || FormatIndexOf(file) != kScreenFormat || screen.size() != kScreenDataSize ||
        !screen.open(QIODevice::ReadOnly)) {
        m_screenView->ShowBlankScreen();
        return;
    }
    const QByteArray bytes = screen.read(kScreenDataSize);
    // The file may have shrunk since its size was checked or the read may have failed; the view is
    // given complete screens only.
    if (bytes.size() != kScreenDataSize) {
        m_screenView->ShowBlankScreen();
        return;
    }
    m_screenView->setCommandsEnabled(true);
    m_screenView->SetScreenData(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    m_screenView->PaintScreen(true);
}

void DetailDocks::showInlay(const std::string& file) {
    m_shownInlay = file;
    m_pictureStretchAction->setEnabled(false);
    m_pictureProportionalAction->setEnabled(false);
    // The number is raised even when nothing will be loaded, because clear() can't stop a decode
    // that is already running; its late result then no longer matches.
    const unsigned generation = ++m_generation;
    m_decoder.clear(); // a decode not yet started is no longer wanted
    if (file.empty() || !isInlayPictureFormat(FormatIndexOf(file)) ||
        !QFileInfo(pathString(file)).isFile()) {
        // 0 means that no load is under way, which is what pictureLoading() tests.
        m_loadingGeneration = 0;
        m_pictureView->clear();
        Q_EMIT pictureLoaded(false);
        return;
    }
    // Large scans take long to decode: that happens beside the window.
    ++m_pictureLoads;
    m_loadingGeneration = generation;
    m_pictureView->clear();
    // The job works on its own copies of the name and number and touches no members; this serves
    // only as the receiver of the result.
    m_decoder.start([this, file, generation] {
        PixelBuffer picture;
        QImage image;
        if (LoadPictureFile(file, picture))
            image = wrapImage(picture).copy();
        // The queued call runs pictureDecoded() in the thread of this object, where widgets may be
        // touched.
        QMetaObject::invokeMethod(
            this, [this, generation, image] { pictureDecoded(generation, image); },
            Qt::QueuedConnection);
    });
}

void DetailDocks::pictureDecoded(unsigned generation, const QImage& picture) {
    // If line A started load 5 and line B load 6, the result of 5 is dropped here, and
    // m_loadingGeneration stays at 6 until B's picture arrives.
    if (generation != m_generation)
        return; // the line changed meanwhile
    m_loadingGeneration = 0;
    m_pictureView->setPicture(picture);
    // A failed decode delivers a null image: the commands stay disabled and the signal reports
    // false.
    const bool shown = !picture.isNull();
    m_pictureStretchAction->setEnabled(shown);
    m_pictureProportionalAction->setEnabled(shown && m_pictureStretchAction->isChecked());
    Q_EMIT pictureLoaded(shown);
}

std::string DetailDocks::contentsKey(bool screenWanted) const {
    // The file is needed by the contents window or by a screen pane without an "Extra screen";
    // when neither asks, the empty key also releases what was read before.
    if (!screenWanted && m_contentsDock->isHidden())
        return {};
    const int row = m_games.Row();
    // Records count from 1, so row 0 or a row past the end means there is no current line.
    if (row < 1 || row > m_games.RecordCount())
        return {};
    const LineFile file = LocateLineFile(m_games, row);
    if (file.code != kFilePresent ||
        !mayHoldScreen(file.member.empty() ? file.fullPath : file.member))
        return {};
    // The line break is there even without a member: "/g/jet.tap" gives "/g/jet.tap\n", and
    // "a.tap" in "/g/a.zip" gives "/g/a.zip\na.tap". readContents() and contentsRead() split the
    // key at the first one.
    return file.fullPath + '\n' + file.member;
}

void DetailDocks::readContents(const std::string& key) {
    m_shownContents = key;
    m_lineContents.reset();
    // An origin without an "Extra screen" file means the pane still shows a screen from the
    // previous contents. With such a file in place the pane is left alone.
    if (m_shownScreen.empty() && !m_screenOrigin.isEmpty()) {
        // The screen of the previous line's file goes with it.
        forgetScreenOrigin();
        m_screenView->setCommandsEnabled(false);
        m_screenView->ShowBlankScreen();
    }
    const unsigned generation = ++m_contentsGeneration;
    m_reader.clear(); // a read not yet started is no longer wanted
    const std::size_t split = key.find('\n');
    const std::string path = key.substr(0, split);
    const std::string member = split == std::string::npos ? std::string() : key.substr(split + 1);
    const std::string name = member.empty() ? path : member;
    // Keeps what follows the last slash or backslash: "games/jet.tap" becomes "jet.tap". Without
    // either, npos + 1 wraps round to 0 and the whole name remains.
    m_lineFileName = pathString(name.substr(name.find_last_of("/\\") + 1));
    if (key.empty()) {
        m_readingGeneration = 0;
        m_contentsDock->showContents(nullptr, {}, {});
        Q_EMIT contentsLoaded();
        return;
    }
    ++m_contentsReads;
    m_readingGeneration = generation;
    // The window shows the new name with no contents until the read ends, so the previous line's
    // contents don't stand under it.
    m_contentsDock->showContents(nullptr, pathString(name), {});
    m_reader.start([this, path, member, generation] {
        Result<SpectrumContents> read = readSpectrumFile(path, member);
        std::shared_ptr<const SpectrumContents> contents;
        QString problem;
        if (read) {
            // The shared pointer lets the queued call, this object and the contents window use one
            // read-only copy of the contents. A problem text can come with a successful read too;
            // a failed read leaves the pointer null.
            contents = std::make_shared<const SpectrumContents>(std::move(*read));
            problem = utf8String(contents->problem);
        } else {
            problem = utf8String(read.errorString());
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, contents, problem] { contentsRead(generation, contents, problem); },
            Qt::QueuedConnection);
    });
}

void DetailDocks::contentsRead(unsigned generation,
                               std::shared_ptr<const SpectrumContents> contents,
                               const QString& problem) {
    if (generation != m_contentsGeneration)
        return; // the line changed meanwhile
    m_readingGeneration = 0;
    m_lineContents = std::move(contents);
    // The key can't be empty here: an empty one raises the generation without starting a job, so
    // no result matches it. The break is therefore always found, and "a.zip\njet.tap" is shown as
    // "a.zip|jet.tap".
    const std::size_t split = m_shownContents.find('\n');
    const std::string member = m_shownContents.substr(split + 1);
    m_contentsDock->showContents(m_lineContents,
                                 pathString(member.empty()
                                                ? m_shownContents.substr(0, split)
                                                : m_shownContents.substr(0, split) + "|" + member),
                                 problem);
    // Done only after m_lineContents is set, because showFileScreen() takes the screen from there.
    if (m_shownScreen.empty())
        showFileScreen();
    Q_EMIT contentsLoaded();
}

void DetailDocks::showFileScreen() {
    // refreshPanes() may call this while the read is still running; the contents are null then,
    // and contentsRead() calls it again once they arrive.
    if (!m_shownScreen.empty() || m_screenDock->isHidden() || !m_lineContents ||
        !m_lineContents->screen)
        return;
    showScreenBytes(m_lineContents->screen->data(),
                    utf8String("Screen from the " + m_lineContents->kindName() + " ") +
                        m_lineFileName);
}

void DetailDocks::forgetScreenOrigin() {
    // The status bar no longer names the previous line's file as the screen's origin.
    if (!m_screenOrigin.isEmpty() && m_window.statusBar()->currentMessage() == m_screenOrigin)
        m_window.statusBar()->clearMessage();
    m_screenOrigin.clear();
}

// Expects at least kScreenDataSize bytes at screen and can't check that itself. m_shownScreen
// isn't touched, so a screen chosen in the contents window stays through refreshes until the
// "Extra screen" name or the line's file changes.
void DetailDocks::showScreenBytes(const std::uint8_t* screen, const QString& origin) {
    m_screenOrigin = origin;
    // Enabling the commands also lets eventFilter() take the grid shortcut.
    m_screenView->setCommandsEnabled(true);
    m_screenView->SetScreenData(
        std::string_view(reinterpret_cast<const char*>(screen), std::size_t(kScreenDataSize)));
    m_screenView->PaintScreen(true);
    m_window.statusBar()->showMessage(origin, 10000);
}
