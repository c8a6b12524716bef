#pragma once
// The options dialog: a tree of three pages (keyboard and mouse actions, the
// database display, the applications page), OK and Cancel. Only OK changes
// anything.

#include "engine/databasegrid.h"

#include <QDialog>

#include <array>

class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class DatabaseGridView;
class ApplicationAssociations;
class TExecutionOptionsForm;
struct MainSettings;

class Toptionsform final : public QDialog {
    Q_OBJECT
public:
    // The applications page edits the associations of the open catalogue document.
    explicit Toptionsform(ApplicationAssociations& associations, QWidget* parent = nullptr);

    TExecutionOptionsForm& executionOptions() const { return *m_executionOptions; }

    // Presets the pages from the settings and the tables, shows the dialog and,
    // on OK, takes the seven actions into settings and applies a changed marked
    // colour, font name and size to both tables. True on OK.
    bool ShowOptions(MainSettings& settings, DatabaseGridView& games,
                     DatabaseGridView& directories);

    // The parts ShowOptions uses, for tests.
    void preset(const MainSettings& settings, Color markedColor);
    void collect(MainSettings& settings, Color& markedColor) const;
    QTreeWidget* tree() const { return m_tree; }
    QStackedWidget* pages() const { return m_pages; }
    QComboBox* actionBox(int index) const { return m_actions[std::size_t(index)]; }
    QComboBox* colourBox() const { return m_colourBox; }
    QFontComboBox* fontBox() const { return m_fontBox; }
    QLineEdit* fontSizeField() const { return m_fontSize; }
    // Sets the marked colour choice (adds a custom entry for a colour without a name).
    void selectColour(Color colour);

private:
    QWidget* makeActionsPage();
    QWidget* makeDisplayPage();
    void showColourSample();
    void chooseFont();

    QTreeWidget* m_tree = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::array<QComboBox*, 7> m_actions{};
    QComboBox* m_colourBox = nullptr;
    QLabel* m_colourSample = nullptr;
    QFontComboBox* m_fontBox = nullptr;
    QLineEdit* m_fontSize = nullptr;
    TExecutionOptionsForm* m_executionOptions = nullptr;
    int m_lastColourIndex = 0;
};
