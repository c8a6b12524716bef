// The column settings dialog and the add column dialog on a new catalogue's
// games table, driven through their widgets.

#include "casename.h"
#include "catalogue/catalogcolumns.h"
#include "catalogue/catalogue.h"
#include "catalogue/forms/addnewcolumnform.h"
#include "catalogue/forms/columnsettingsform.h"
#include "engine/userinterface.h"
#include "fakes.h"
#include "ui/contexthelp.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Compared with the whole question, so the line break has to be \r\n here too.
const std::string kEraseWarning =
    "Unselecting the column will erase the whole data in it.\r\nDo you wish to proceed?";

using Texts = std::vector<std::string>;

// Rows from top to bottom, so a comparison checks the order of the entries as well as their texts.
Texts entryTexts(const QListWidget* list) {
    Texts texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->item(i)->text().toStdString());
    return texts;
}

// Each test gets a visible form on the games table of a new catalogue. Questions and messages go
// to m_ui, where a test puts its answers beforehand and reads afterwards what was asked or shown.
class ColumnSettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ui.failUnscripted = true;
        setUserInterface(&m_ui);
        // The table is set before the form is shown, because showing it fills the lists from the
        // table.
        m_form.setTable(gameRows());
        m_form.show();
        // The clicks below are aimed at positions inside the widgets, so the window has to be laid
        // out and on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
        // The widgets are found by object name. A renamed one gives null, and the check below then
        // stops the test before anything uses it.
        m_fixed = m_form.findChild<QListWidget*>("FixedColumnsCheckListBox");
        m_user = m_form.findChild<QListWidget*>("UserColumnsListBox");
        m_addButton = m_form.findChild<QPushButton*>("AddButton");
        m_deleteButton = m_form.findChild<QPushButton*>("DeleteButton");
        ASSERT_TRUE(m_fixed && m_user && m_addButton && m_deleteButton);
    }
    void TearDown() override {
        // The user interface pointer is global while m_ui belongs to the fixture, so it has to be
        // cleared before the fixture is destroyed.
        setUserInterface(nullptr);
        // An answer left over means that a question the test counted on was not asked.
        EXPECT_TRUE(m_ui.answers.empty()) << "not every scripted answer was used";
    }

    TDatabaseGrid& gameRows() { return m_catalogue.DetectionTable(); }

    QListWidgetItem* standardEntry(const std::string& name) {
        // Entries read "name, type". With the comma in the prefix the name must match as a whole:
        // "File" would not find "File name, Text".
        const QString prefix = QString::fromStdString(name) + ", ";
        for (int i = 0; i < m_fixed->count(); ++i)
            if (m_fixed->item(i)->text().startsWith(prefix))
                return m_fixed->item(i);
        // The failure is recorded but the test goes on, so callers check the result for null
        // before they use it.
        ADD_FAILURE() << "no standard entry " << name;
        return nullptr;
    }

    // A left click on the entry's check box, where the user would click.
    void clickCheckBox(QListWidgetItem* item) {
        // The style is asked where it draws the check box in this row, so the click hits it
        // whatever style is in use. A click elsewhere on the row would select the entry without
        // switching it.
        QStyleOptionViewItem option;
        option.initFrom(m_fixed);
        option.rect = m_fixed->visualItemRect(item);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = m_fixed->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator,
                                                           &option, m_fixed);
        // Item rectangles are relative to the viewport, not to the list with its frame, so the
        // click has to go to the viewport.
        QTest::mouseClick(m_fixed->viewport(), Qt::LeftButton, {}, box.center());
    }

    void selectUserEntry(int row) {
        QTest::mouseClick(m_user->viewport(), Qt::LeftButton, {},
                          m_user->visualItemRect(m_user->item(row)).center());
    }

    // "&Add", then the add column dialog filled in as the user would.
    void addThroughDialog(const QString& name, bool number) {
        // The click has to return while the dialog is still open. A dialog that ran its own event
        // loop would block here, and the steps below could not fill it in.
        QTest::mouseClick(m_addButton, Qt::LeftButton);
        Taddnewcolumnform* dialog = m_form.addColumnForm();
        // A failed ASSERT in this helper leaves the helper only; the calling test goes on with its
        // next line.
        ASSERT_TRUE(dialog->isVisible());
        auto* edit = dialog->findChild<QLineEdit*>("NameEdit");
        ASSERT_TRUE(edit);
        // The dialog object is reused, so a name from an earlier opening could still be there.
        EXPECT_TRUE(edit->text().isEmpty());
        QTest::keyClicks(edit, name);
        if (number) {
            auto* numberButton = dialog->findChild<QRadioButton*>("NumberRadioButton");
            // A radio button reacts on its indicator and text, not on its full width. Eight pixels
            // from the left edge at half height hits it even when the layout has stretched the
            // button.
            QTest::mouseClick(numberButton, Qt::LeftButton, {},
                              QPoint(8, numberButton->height() / 2));
            ASSERT_TRUE(numberButton->isChecked());
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << "the dialog closes in every case";
    }

    // Members are destroyed in reverse order, so the form goes first, while the catalogue whose
    // table it shows still exists.
    ScriptedUserInterface m_ui;
    Catalogue m_catalogue;
    Tcolumnsettingsform m_form;
    // These point to children of m_form, which owns them.
    QListWidget* m_fixed = nullptr;
    QListWidget* m_user = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
};

TEST_F(ColumnSettingsFormTest, ShowsItsTextsAndHelpContexts) {
    EXPECT_EQ(m_form.windowTitle(), "Column settings ...");
    EXPECT_EQ(helpContext(&m_form), 4000);
    EXPECT_EQ(m_addButton->text(), "&Add");
    EXPECT_EQ(m_addButton->toolTip(), "Adds a new user column");
    EXPECT_EQ(m_deleteButton->text(), "&Delete");
    EXPECT_EQ(m_deleteButton->toolTip(), "Deletes the selected user column");
    ASSERT_TRUE(m_form.findChild<QPushButton*>("OKButton"));

    // The dialog can be reached without a click on Add, so its texts are checked while it is
    // closed.
    Taddnewcolumnform* dialog = m_form.addColumnForm();
    EXPECT_EQ(dialog->windowTitle(), "add new user column...");
    EXPECT_EQ(helpContext(dialog), 4001);
    EXPECT_EQ(dialog->findChild<QRadioButton*>("TextRadioButton")->text(), "Text");
    EXPECT_EQ(dialog->findChild<QRadioButton*>("NumberRadioButton")->text(), "Number");
    EXPECT_EQ(dialog->findChild<QPushButton*>("OKButton")->text(), "&OK");
}

TEST_F(ColumnSettingsFormTest, NewCatalogueListsEveryStandardColumn) {
    // A disabled entry stands for a column that cannot be switched off.
    struct Entry {
        const char* text;
        bool checked;
        bool enabled;
    };
    // The order is that of the rows: entry i is compared with row i.
    const Entry expected[] = {
        {"ID, Number", true, false},
        {"Flags, Text", true, true},
        {"Directory, File", true, false},
        {"File name, Text", true, false},
        {"File size, Number", false, true},
        {"Archive, File", true, false},
        {"CRC, Text", false, true},
        {"#, Number", true, false},
        {"Game name, Text", true, true},
        {"Publisher, Text", true, true},
        {"Re-Release Game Name, Text", true, true},
        {"Re-Release Publisher, Text", true, true},
        {"Game type, Text", true, true},
        {"Year, Number", true, true},
        {"Loader, Text", true, true},
        {"Model, Text", true, true},
        {"Author(s), Text", true, true},
        {"Joysticks, Text", true, true},
        {"Language, Text", true, true},
        {"Inlay card, File", true, true},
        {"Extra screen, File", true, true},
        {"Pokes, File", false, true},
        {"Extra info, File", false, true},
        {"Coded problems, Number", false, true},
    };
    ASSERT_EQ(m_fixed->count(), 24);
    int checked = 0;
    int disabled = 0;
    for (int i = 0; i < 24; ++i) {
        const QListWidgetItem* item = m_fixed->item(i);
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(item->text(), expected[i].text);
        EXPECT_EQ(item->checkState() == Qt::Checked, expected[i].checked);
        EXPECT_EQ(item->flags().testFlag(Qt::ItemIsEnabled), expected[i].enabled);
        // Disabled entries keep their check box, so the user still sees that these columns are on.
        EXPECT_TRUE(item->flags().testFlag(Qt::ItemIsUserCheckable));
        checked += item->checkState() == Qt::Checked;
        disabled += !item->flags().testFlag(Qt::ItemIsEnabled);
    }
    // 19 columns are on and five off, which makes the 24 rows. The five disabled ones are all
    // among those that are on.
    EXPECT_EQ(checked, 19);
    EXPECT_EQ(disabled, 5);
    EXPECT_EQ(m_user->count(), 0);
    EXPECT_FALSE(m_deleteButton->isEnabled());
}

TEST_F(ColumnSettingsFormTest, FixedColumnsCannotBeSwitchedOff) {
    // The spy is made after the form has been shown, so it counts just the signals caused by this
    // test.
    QSignalSpy changed(&m_form, &Tcolumnsettingsform::columnsChanged);
    for (const char* name : {"ID", "Directory", "File name", "Archive", "#"}) {
        SCOPED_TRACE(name);
        QListWidgetItem* entry = standardEntry(name);
        ASSERT_TRUE(entry);
        clickCheckBox(entry);
        m_fixed->setCurrentItem(entry);
        // Space switches the check box of the current entry, so the keyboard is tried as a second
        // way besides the mouse.
        QTest::keyClick(m_fixed, Qt::Key_Space);
        EXPECT_EQ(entry->checkState(), Qt::Checked);
        // ColumnIndex is negative for a column the table does not have.
        EXPECT_GE(gameRows().ColumnIndex(name), 0);
    }
    EXPECT_EQ(gameRows().DatabaseColumns(), DefaultGamesColumns);
    EXPECT_TRUE(m_ui.questions.empty());
    EXPECT_EQ(changed.count(), 0);
}

// A standard column that a new catalogue leaves out, with the type and the roles it must get when
// it is switched on.
struct StandardColumnCase {
    const char* name;
    const char* type;
    bool button;    // takes the "..." button once switched on
    bool ownerDraw; // painted with its file icon once switched on
};

class SwitchStandardColumnTest : public ColumnSettingsFormTest,
                                 public ::testing::WithParamInterface<StandardColumnCase> {};

TEST_P(SwitchStandardColumnTest, OnAppendsItLastOffRemovesAnEmptyOneWithoutAsking) {
    const StandardColumnCase& c = GetParam();
    QSignalSpy changed(&m_form, &Tcolumnsettingsform::columnsChanged);
    // Columns are numbered from 0, so the count before the click is also the index of a column
    // appended by it: with 19 columns the new one has index 19 and the count becomes 20.
    const int before = gameRows().ColCount();

    QListWidgetItem* entry = standardEntry(c.name);
    ASSERT_TRUE(entry);
    clickCheckBox(entry);
    EXPECT_EQ(entry->checkState(), Qt::Checked);
    ASSERT_EQ(gameRows().ColCount(), before + 1);
    EXPECT_EQ(gameRows().columnName(before), c.name);
    EXPECT_EQ(gameRows().ColumnType(before), c.type);
    EXPECT_EQ(gameRows().ColumnInList(c.name, gameRows().ButtonColumns()), c.button);
    EXPECT_EQ(gameRows().ColumnInList(c.name, gameRows().OwnerDrawColumns()), c.ownerDraw);
    EXPECT_EQ(changed.count(), 1);

    // The column holds no data, so the second click removes it without a question, and names and
    // types are exactly the defaults again.
    clickCheckBox(entry);
    EXPECT_EQ(entry->checkState(), Qt::Unchecked);
    EXPECT_LT(gameRows().ColumnIndex(c.name), 0);
    EXPECT_EQ(gameRows().DatabaseColumns(), DefaultGamesColumns);
    EXPECT_EQ(gameRows().ColumnTypes(), DefaultGamesColumnTypes);
    EXPECT_TRUE(m_ui.questions.empty());
    EXPECT_EQ(changed.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Columns, SwitchStandardColumnTest,
                         ::testing::Values(StandardColumnCase{"File size", "Number", false, false},
                                           StandardColumnCase{"CRC", "Text", false, false},
                                           StandardColumnCase{"Pokes", "File", true, true},
                                           StandardColumnCase{"Extra info", "File", true, true},
                                           StandardColumnCase{"Coded problems", "Number", true,
                                                              false}),
                         CaseName());

TEST_F(ColumnSettingsFormTest, SwitchingOffAColumnWithDataAsksFirst) {
    QSignalSpy changed(&m_form, &Tcolumnsettingsform::columnsChanged);
    const int publisher = gameRows().ColumnIndex("Publisher");
    // Looking at the first line alone would find the column empty and erase "Ocean" without
    // asking, so the check has to cover every line.
    gameRows().setRecordCount(3); // the data sits in the last line only
    gameRows().setCell(publisher, 3, "Ocean");
    QListWidgetItem* entry = standardEntry("Publisher");
    ASSERT_TRUE(entry);

    // After No everything must be as before: the box ticked again, the column in its old place
    // with its data, and no signal.
    m_ui.answers = {Answer::No};
    clickCheckBox(entry);
    ASSERT_EQ(m_ui.questions.size(), 1u);
    EXPECT_EQ(m_ui.questions[0], kEraseWarning);
    EXPECT_FALSE(m_ui.cancelOffered[0]);
    EXPECT_EQ(entry->checkState(), Qt::Checked);
    EXPECT_EQ(gameRows().ColumnIndex("Publisher"), publisher);
    EXPECT_EQ(gameRows().cell(publisher, 3), "Ocean");
    EXPECT_EQ(changed.count(), 0);

    // The recorded questions add up, so the same question asked again makes two. This time the
    // column goes, and 19 columns become 18.
    m_ui.answers = {Answer::Yes};
    clickCheckBox(entry);
    EXPECT_EQ(m_ui.questions.size(), 2u);
    EXPECT_EQ(entry->checkState(), Qt::Unchecked);
    EXPECT_LT(gameRows().ColumnIndex("Publisher"), 0);
    EXPECT_EQ(gameRows().ColCount(), 18);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ColumnSettingsFormTest, AddsAUserColumnOfTheChosenType) {
    QSignalSpy changed(&m_form, &Tcolumnsettingsform::columnsChanged);
    addThroughDialog("Rating", true);
    EXPECT_EQ(entryTexts(m_user), Texts({"Rating, Number"}));
    // A new column is appended, so it is found at the last index.
    const int last = gameRows().ColCount() - 1;
    EXPECT_EQ(gameRows().columnName(last), "Rating");
    EXPECT_EQ(gameRows().ColumnType(last), "Number");
    EXPECT_EQ(changed.count(), 1);

    // Each opening starts again with no name and Text.
    addThroughDialog("Lent to", false);
    EXPECT_EQ(entryTexts(m_user), Texts({"Rating, Number", "Lent to, Text"}));
    EXPECT_EQ(gameRows().ColumnType(gameRows().ColCount() - 1), "Text");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(m_ui.messages.empty());
    // User columns have a list of their own and add nothing to the 24 standard entries.
    EXPECT_EQ(m_fixed->count(), 24);
}

TEST_F(ColumnSettingsFormTest, RefusesANameAlreadyInUse) {
    gameRows().AddColumn("Rating", "Number");
    // The column was added directly to the table, so the lists have to be filled again before they
    // show it.
    m_form.fillLists();
    const std::string columns = gameRows().DatabaseColumns();
    QSignalSpy changed(&m_form, &Tcolumnsettingsform::columnsChanged);
    // The names cover a standard column, a fixed one and a user column, mostly in other case. The
    // bar separates the names in DatabaseColumns, so it is removed from a typed name before the
    // check: "Year|" is refused as "Year".
    for (const char* name : {"year", "ID", "extra SCREEN", "RATING", "Year|"}) {
        SCOPED_TRACE(name);
        m_ui.messages.clear();
        addThroughDialog(name, false);
        const std::string shown = std::string(name) == "Year|" ? "Year" : name;
        ASSERT_EQ(m_ui.messages.size(), 1u);
        EXPECT_EQ(m_ui.messages[0], "Column " + shown + " is already in use!");
        EXPECT_EQ(gameRows().DatabaseColumns(), columns);
    }
    EXPECT_EQ(entryTexts(m_user), Texts({"Rating, Number"}));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ColumnSettingsFormTest, AnEmptyNameJustClosesTheAddDialog) {
    QSignalSpy changed(&m_form, &Tcolumnsettingsform::columnsChanged);
    addThroughDialog("", true);
    EXPECT_EQ(gameRows().DatabaseColumns(), DefaultGamesColumns);
    EXPECT_TRUE(m_ui.messages.empty());
    EXPECT_EQ(changed.count(), 0);
    // The refusal of an empty name lies in addNewColumn itself, so a direct call returns false as
    // well.
    EXPECT_FALSE(m_form.addColumnForm()->addNewColumn("", "Text"));
}

TEST_F(ColumnSettingsFormTest, ListsUserColumnsInColumnOrder) {
    gameRows().AddColumn("Rating", "Number");
    gameRows().AddColumn("Lent to", "Text");
    // File size is a standard name, so it belongs in the upper check list as a ticked entry and
    // must not appear among the user columns.
    gameRows().AddColumn("File size", "Number");
    // Lent to was added after Rating but now stands at index 1, ahead of it. The list must follow
    // the table's order, not the order of adding.
    gameRows().moveColumn(gameRows().ColumnIndex("Lent to"), 1);
    m_form.hide();
    m_form.show(); // every opening shows the table as it is now
    EXPECT_EQ(entryTexts(m_user), Texts({"Lent to, Text", "Rating, Number"}));
    EXPECT_EQ(standardEntry("File size")->checkState(), Qt::Checked);
}

TEST_F(ColumnSettingsFormTest, DeletesTheSelectedUserColumn) {
    gameRows().AddColumn("Rating", "Number");
    // This name contains the same ", " that separates name and type. Its entry reads "Tape, side,
    // Text", and cutting it at the first comma would look for a column named "Tape".
    gameRows().AddColumn("Tape, side", "Text");
    gameRows().AddColumn("Lent to", "Text");
    // Only Rating gets data, so deleting it must ask while the other two columns can go without a
    // question.
    gameRows().setCell(gameRows().ColumnIndex("Rating"), 1, "5");
    m_form.fillLists();
    QSignalSpy changed(&m_form, &Tcolumnsettingsform::columnsChanged);
    EXPECT_FALSE(m_deleteButton->isEnabled());

    // An empty column goes at once; the name is everything before the last ", ".
    selectUserEntry(1);
    ASSERT_TRUE(m_deleteButton->isEnabled());
    QTest::mouseClick(m_deleteButton, Qt::LeftButton);
    EXPECT_TRUE(m_ui.questions.empty());
    EXPECT_LT(gameRows().ColumnIndex("Tape, side"), 0);
    EXPECT_EQ(entryTexts(m_user), Texts({"Rating, Number", "Lent to, Text"}));
    // With the entry gone nothing is selected, so the button must be off until the user picks
    // another one.
    EXPECT_FALSE(m_deleteButton->isEnabled());
    EXPECT_EQ(changed.count(), 1);

    // A column with data needs a Yes.
    selectUserEntry(0);
    m_ui.answers = {Answer::No};
    QTest::mouseClick(m_deleteButton, Qt::LeftButton);
    ASSERT_EQ(m_ui.questions.size(), 1u);
    EXPECT_EQ(m_ui.questions[0], kEraseWarning);
    EXPECT_GE(gameRows().ColumnIndex("Rating"), 0);
    EXPECT_EQ(entryTexts(m_user), Texts({"Rating, Number", "Lent to, Text"}));
    // No keeps the selection, which is why the next click on Delete works without selecting the
    // entry again.
    EXPECT_TRUE(m_deleteButton->isEnabled());
    EXPECT_EQ(changed.count(), 1);

    m_ui.answers = {Answer::Yes};
    QTest::mouseClick(m_deleteButton, Qt::LeftButton);
    EXPECT_LT(gameRows().ColumnIndex("Rating"), 0);
    EXPECT_EQ(entryTexts(m_user), Texts({"Lent to, Text"}));
    EXPECT_FALSE(m_deleteButton->isEnabled());
    EXPECT_EQ(changed.count(), 2);
    // Of the three added columns only the one that was not deleted is left, behind the untouched
    // defaults.
    EXPECT_EQ(gameRows().DatabaseColumns(), DefaultGamesColumns + "|Lent to");
}

} // namespace
