#pragma once
// The association page of the options dialog: the applications table (the
// standard row and one row per extension) with its record actions, the preview
// of the command for a sample file, the insert-variable menu, the file and
// folder choosers, and the read-only table of the known file formats.
//
// The page reads the associations when it is made. Shown in a dialog, it
// remembers them each time it is shown, writes them when the dialog is
// accepted and puts them back when it is cancelled, so that Cancel leaves both
// the tables and the settings as they were. A host without a dialog calls
// save() itself.

#include "launch/applicationassociations.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class DatabaseGridView;

class TExecutionOptionsForm final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 60;

    explicit TExecutionOptionsForm(QWidget* parent = nullptr);
    // The page over associations owned elsewhere (the catalogue document).
    explicit TExecutionOptionsForm(ApplicationAssociations& associations,
                                   QWidget* parent = nullptr);
    ~TExecutionOptionsForm() override;

    // The tables the page shows; the runner builds its commands here.
    ApplicationAssociations& associations() { return m_associations; }
    // Writes the associations to the current user's settings; false when they
    // cannot be written.
    bool save();

    DatabaseGridView& applicationsGrid() const { return *m_applicationsGrid; }
    DatabaseGridView& formatsGrid() const { return *m_formatsGrid; }
    QLabel& PreviewLabel() const { return *m_previewLabel; }
    // The fallback emulators, ";"-separated, used when nothing else names an
    // application for a Spectrum program.
    QLineEdit& fallbackEmulatorsEdit() const { return *m_fallbackEdit; }

    // Remembers the associations as they are now / puts them back.
    void rememberState();
    void revertToRememberedState();

    QAction* AddRecordAction = nullptr;
    QAction* CopyRecordAction = nullptr;
    QAction* DeleteAction = nullptr;
    // F4 in the applications table: the insert-variable menu.
    QAction* InsertVariableAction = nullptr;

    // Shows the command for the row's sample file (application, a blank and the
    // parameters) in the preview label and as its hint.
    void UpdatePreview(int row);

    // The insert-variable menu for the current cell; nullptr (and no menu) when
    // its column is not "Application", "Parameters" or "Start directory". The
    // menu lives until the next one is built.
    QMenu* BuildInsertVariableMenu();
    // Inserts text into the current cell: typed into its editor at the cursor
    // while one is open, else replacing the cell.
    void InsertVariable(const QString& text);

    // The filters of the application chooser, as QFileDialog name filters.
    static QStringList applicationNameFilters();

    // The choosers of the cell button; each gets the cell's text and returns the
    // chosen path, empty when the user cancelled. Dialogs by default; tests put
    // their own answers here.
    std::function<QString(const QString& current)> ChooseApplicationFile;
    std::function<QString(const QString& current)> ChooseStartDirectory;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void cellSelected(int col, int row);
    void cellButtonClicked(int col, int row);
    void showInsertVariableMenu();
    void AddRecord();
    void copyRecord();
    void DeleteRecord();
    bool isVariableColumn(int col) const;

    std::unique_ptr<ApplicationAssociations> m_ownAssociations;
    ApplicationAssociations& m_associations;
    DatabaseGridView* m_applicationsGrid = nullptr;
    DatabaseGridView* m_formatsGrid = nullptr;
    QLabel* m_previewLabel = nullptr;
    QMenu* m_insertVariableMenu = nullptr;
    QLineEdit* m_fallbackEdit = nullptr;
    QDialog* m_hostDialog = nullptr;
    ApplicationAssociations::Snapshot m_remembered;
};
