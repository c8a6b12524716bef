// The options dialog on the offscreen platform: its tree of pages, its choice
// lists, and OK against Cancel through the main window's command.

#include "app/mainform.h"
#include "catalogue/forms/optionsform.h"
#include "catalogue/mainsettings.h"
#include "engine/velmora.h"
#include "launch/applicationassociations.h"
#include "launch/forms/executionoptionsform.h"
#include "ui/contexthelp.h"
#include "ui/databasegridview.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Clears the stored settings before each test, so the expected starting values are the program's
// defaults and not the choices an earlier test confirmed with OK.
class OptionsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        setProgramArguments({});
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Shelvio").clear();
    }

    // Triggers the options command and lets edit() work in the open dialog before
    // it is closed with OK (accept) or Cancel.
    static void runOptions(Tmainform& window, const std::function<void(Toptionsform&)>& edit,
                           bool accept) {
        // The window owns one dialog and uses it for each run, so what was left in its fields by
        // Cancel has to be replaced when it opens again.
        Toptionsform& form = window.optionsForm();
        bool seen = false;
        // The timer is set before the command because trigger does not return until the dialog is
        // closed; the zero timeout then fires inside the dialog's own event loop. Capturing by
        // reference works since these locals live until trigger returns.
        QTimer::singleShot(0, &form, [&] {
            seen = form.isVisible();
            edit(form);
            // Closing the dialog is what lets trigger return; without it the test would hang.
            accept ? form.accept() : form.reject();
        });
        window.findChild<QAction*>("OptionsAction")->trigger();
        EXPECT_TRUE(seen) << "the dialog was shown";
    }
};

TEST_F(OptionsFormTest, TreeSelectsThreePages) {
    // Declared before the form, so it is destroyed after it.
    ApplicationAssociations associations;
    Toptionsform form(associations);
    EXPECT_EQ(form.windowTitle(), "options ...");
    EXPECT_EQ(helpContext(&form), 160);
    QTreeWidget* tree = form.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    // child is null for a node without children, and the loop then skips the child checks.
    struct Node {
        const char* parent;
        const char* child;
        int page;
    };
    const Node nodes[] = {{"General options", "Keyboard/mouse cursor movement", 0},
                          {"Database options", "Display options", 1},
                          {"Applications", nullptr, 2}};
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        EXPECT_EQ(item->text(0), nodes[i].parent);
        EXPECT_TRUE(nodes[i].child == nullptr || item->isExpanded()) << "fully expanded";
        tree->setCurrentItem(item);
        EXPECT_EQ(form.pages()->currentIndex(), nodes[i].page) << nodes[i].parent;
        if (nodes[i].child != nullptr) {
            ASSERT_EQ(item->childCount(), 1);
            EXPECT_EQ(item->child(0)->text(0), nodes[i].child);
            // Selects another top node first, so the page really has to change back. For i = 0 the
            // tree goes to page 1, and choosing the child must return to page 0.
            tree->setCurrentItem(tree->topLevelItem((i + 1) % 3));
            tree->setCurrentItem(item->child(0));
            EXPECT_EQ(form.pages()->currentIndex(), nodes[i].page) << nodes[i].child;
        }
    }
    // The third page is the execution options form itself, which keeps its own help context, 60,
    // instead of the dialog's 160.
    EXPECT_EQ(form.pages()->widget(2), &form.executionOptions());
    EXPECT_EQ(helpContext(&form.executionOptions()), 60);
}

TEST_F(OptionsFormTest, ChoiceListsHoldTheirTexts) {
    ApplicationAssociations associations;
    Toptionsform form(associations);
    // One count for each action box, in box order. The indexes are stored as setting values, so
    // adding or moving an entry changes the meaning of saved settings.
    const int counts[7] = {4, 5, 4, 5, 6, 6, 6};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(form.actionBox(i)->count(), counts[i]) << i;
    EXPECT_EQ(form.actionBox(0)->itemText(1), "opens file with Tessarok");
    EXPECT_EQ(form.actionBox(1)->itemText(1), "runs the file");
    EXPECT_EQ(form.actionBox(2)->itemText(3), "opens the file with Tessarok and Glimmerd");
    EXPECT_EQ(form.actionBox(4)->itemText(2), "toggle mark");

    MainSettings settings;
    // 3 and 5 are the last entries of boxes 0 and 6, which hold 4 and 6 texts, so a list that is
    // one short would show here.
    settings.MovingCursor = 3;
    settings.PressingF5 = 5;
    settings.DatabaseFontSize = 12;
    form.preset(settings, 0x123456);
    EXPECT_EQ(form.actionBox(0)->currentIndex(), 3);
    EXPECT_EQ(form.actionBox(6)->currentIndex(), 5);
    EXPECT_EQ(form.fontSizeField()->text(), "12");
    EXPECT_TRUE(form.fontSizeField()->isReadOnly());
    // Starts from fresh settings, so the values checked below have travelled through the dialog's
    // fields, apart from any that equal the defaults.
    MainSettings collected;
    Color colour = 0;
    form.collect(collected, colour);
    EXPECT_EQ(colour, 0x123456u) << "a colour without a name is kept as the custom entry";
    EXPECT_EQ(collected.MovingCursor, 3);
    // Not set above, so this is the default passing through the form unchanged.
    EXPECT_EQ(collected.PressingENTER, 1);
    EXPECT_EQ(collected.DatabaseFontSize, 12);
    // Red is in the low byte of a Color: 0x0000FF is red, and 0x00FFFF adds green, which makes
    // yellow.
    form.selectColour(0x00FFFF); // yellow: a named colour
    EXPECT_EQ(form.colourBox()->currentText(), "Yellow");
}

// Makes the same four edits twice, first with Cancel and then with OK, so the result can depend on
// nothing but how the dialog was closed.
TEST_F(OptionsFormTest, CancelKeepsEverythingAndOkChangesTheActions) {
    Tmainform window;
    window.show();
    DatabaseGridView& games = window.DetectionTable();
    const Color colour = games.databaseGrid().MarkedColor();
    const QString family = games.font().family();

    runOptions(
        window,
        [](Toptionsform& form) {
            form.actionBox(3)->setCurrentIndex(0);
            form.actionBox(4)->setCurrentIndex(2);
            form.selectColour(0x0000FF);
            // The field is read-only for typing, but setText still changes it.
            form.fontSizeField()->setText("15");
        },
        false);
    // Box 3 holds the double click and box 4 the F3 key; 1 and 0 are their defaults.
    EXPECT_EQ(window.settings().MouseDoubleClick, 1);
    EXPECT_EQ(window.settings().PressingF3, 0);
    EXPECT_EQ(games.databaseGrid().MarkedColor(), colour);
    EXPECT_EQ(games.font().family(), family);

    runOptions(
        window,
        [](Toptionsform& form) {
            form.actionBox(3)->setCurrentIndex(0);
            form.actionBox(4)->setCurrentIndex(2);
            form.selectColour(0x0000FF);
            form.fontSizeField()->setText("15");
        },
        true);
    EXPECT_EQ(window.settings().MouseDoubleClick, 0);
    EXPECT_EQ(window.settings().PressingF3, 2);
    // Colour and font reach the directories table as well, not just the games table.
    EXPECT_EQ(window.DirectoriesTable().databaseGrid().MarkedColor(), 0x0000FFu);
    EXPECT_EQ(games.font().pointSize(), 15);
    EXPECT_EQ(window.DirectoriesTable().font().pointSize(), 15);
    // The rows have to grow with the font, or text of 15 points would be cut off.
    EXPECT_GT(games.databaseGrid().defaultRowHeight(), QFontMetrics(games.font()).height());

    // The dialog opens again with what was chosen.
    runOptions(
        window,
        [](Toptionsform& form) {
            EXPECT_EQ(form.actionBox(3)->currentIndex(), 0);
            EXPECT_EQ(form.colourBox()->currentText(), "Red");
        },
        false);
}

} // namespace
