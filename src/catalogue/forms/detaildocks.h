#pragma once
// The three tool windows beside the catalogue that follow the current games
// line: the inlay card picture, the extra screen and the extra info text, with
// their toolbars. They reload after whatever can change what they show (the
// current line, cell edits, a tool window shown or hidden), once per pass of the
// event loop however many such events arrive; nothing polls.

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <string>

class FileContentsDock;
struct SpectrumContents;
class QAbstractItemModel;
class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QToolBar;
class TDatabaseGrid;
class PictureView;
class ScreenView;
struct MainSettings;

class DetailDocks final : public QObject {
    Q_OBJECT
public:
    // Adds the tool windows and toolbars to window; games is the games table and
    // gamesModel the model the window shows it through.
    // The shown-file names are the files as found: a relative name in a cell is
    // taken from the line's folder, so two lines naming "cover.jpg" in different
    // folders show different pictures.
    DetailDocks(QMainWindow& window, TDatabaseGrid& games, QAbstractItemModel& gamesModel);
    ~DetailDocks() override;

    void applySettings(const MainSettings& settings);
    void SaveSettings(MainSettings& settings) const;
    // Show/hide commands of the tool windows, for a menu.
    QList<QAction*> toolWindowActions() const;

    // Asks for one refresh at the end of this pass of the event loop.
    void scheduleRefresh();
    // Reloads each pane whose file name changed.
    void refreshPanes();

    void SetPictureStretch(bool on);
    void SetPictureProportional(bool on);
    void SetTextFontName(const QString& name);
    void SetTextFontSize(int size);

    QDockWidget* inlayDock() const { return m_inlayDock; }
    QDockWidget* screenDock() const { return m_screenDock; }
    QDockWidget* infoDock() const { return m_infoDock; }
    FileContentsDock* contentsDock() const { return m_contentsDock; }
    // The contents of the current line's file, once read; null before, and for
    // a line whose file holds nothing this program reads.
    const std::shared_ptr<const SpectrumContents>& lineContents() const { return m_lineContents; }
    // Where the shown screen came from when it is not an "Extra screen" file
    // ("Screen from the tape jetpac.tap"); empty otherwise.
    const QString& screenOrigin() const { return m_screenOrigin; }
    int contentsReadCount() const { return m_contentsReads; }
    bool contentsReading() const { return m_readingGeneration != 0; }
    ScreenView& screenView() const { return *m_screenView; }
    PictureView& pictureView() const { return *m_pictureView; }
    QPlainTextEdit& infoView() const { return *m_infoView; }
    const std::string& shownInlayFile() const { return m_shownInlay; }
    const std::string& shownScreenFile() const { return m_shownScreen; }
    const std::string& shownInfoFile() const { return m_shownInfo; }
    // How many refreshes ran and how many picture loads started (tests, benchmarks).
    int refreshCount() const { return m_refreshes; }
    int pictureLoadCount() const { return m_pictureLoads; }
    // True while a picture is being decoded.
    bool pictureLoading() const { return m_loadingGeneration != 0; }

Q_SIGNALS:
    // A picture load ended (shown or cleared).
    void pictureLoaded(bool shown);
    // The current line's file was read (or found to hold nothing readable).
    void contentsLoaded();

protected:
    // Alt+G toggles the colour grid while a screen is shown, though the "&Game"
    // menu uses the same key (the menu gets it while the grid command is off).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The file the current line names in column: a name without a folder lies in
    // the line's own folder. Empty when the tool window is closed.
    std::string currentValue(const char* column, const QDockWidget* dock) const;
    void showInfo(const std::string& file);
    void showScreen(const std::string& file);
    void showInlay(const std::string& file);
    void pictureDecoded(unsigned generation, const QImage& picture);
    // The current line's own file (path, and member inside an archive) when
    // the file contents window or a screen pane without an "Extra screen" needs it.
    std::string contentsKey(bool screenWanted) const;
    void readContents(const std::string& key);
    void contentsRead(unsigned generation, std::shared_ptr<const SpectrumContents> contents,
                      const QString& problem);
    // Shows the screen of the line's file in the screen pane, when it has one.
    void showFileScreen();
    void showScreenBytes(const std::uint8_t* screen, const QString& origin);
    void forgetScreenOrigin();
    QDockWidget* makeDock(const char* name, const char* title, const char* caption, int help,
                          QWidget* content, QLabel** label);

    QMainWindow& m_window;
    TDatabaseGrid& m_games;
    QDockWidget* m_inlayDock = nullptr;
    QDockWidget* m_screenDock = nullptr;
    QDockWidget* m_infoDock = nullptr;
    ScreenView* m_screenView = nullptr;
    PictureView* m_pictureView = nullptr;
    QPlainTextEdit* m_infoView = nullptr;
    QAction* m_pictureStretchAction = nullptr;
    QAction* m_pictureProportionalAction = nullptr;
    QAction* m_fontAction = nullptr;
    QAction* m_copyAction = nullptr;
    std::string m_shownInlay;
    std::string m_shownScreen;
    std::string m_shownInfo;
    bool m_refreshPending = false;
    int m_refreshes = 0;
    int m_pictureLoads = 0;
    unsigned m_generation = 0;
    unsigned m_loadingGeneration = 0;
    QThreadPool m_decoder;

    FileContentsDock* m_contentsDock = nullptr;
    std::string m_shownContents;
    std::shared_ptr<const SpectrumContents> m_lineContents;
    QString m_lineFileName;
    QString m_screenOrigin;
    int m_contentsReads = 0;
    unsigned m_contentsGeneration = 0;
    unsigned m_readingGeneration = 0;
    QThreadPool m_reader;
};
