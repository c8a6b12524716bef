// Help contexts under the mouse, context-help mode and the help key.

#include "catalogue/catalogue.h"
#include "catalogue/forms/columnsettingsform.h"
#include "ui/contexthelp.h"
#include "ui/helpwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with contexts at several depths:
//   window 1
//     toolbar 3: action 20, action without context, line edit 21
//     group box 4000: push button (none), check box 4001
//     label (none)
class ContextHelpTest : public ::testing::Test {
protected:
    // Builds the tree drawn above and waits until it is on screen, because the tests look up
    // contexts by screen position and the layouts must have placed the widgets first. A failed
    // wait is fatal, so the test body does not run then.
    void SetUp() override {
        setHelpContext(&m_window, 1);
        auto* layout = new QVBoxLayout(&m_window);

        m_toolBar = new QToolBar(&m_window);
        setHelpContext(m_toolBar, 3);
        m_helpedAction = m_toolBar->addAction(QStringLiteral("Open"));
        // The context belongs to the action, not to the button the toolbar creates for it, so a
        // lookup under the mouse has to get from that button back to its action.
        setHelpContext(m_helpedAction, 20);
        m_plainAction = m_toolBar->addAction(QStringLiteral("Save"));
        m_toolEdit = new QLineEdit(m_toolBar);
        setHelpContext(m_toolEdit, 21);
        m_toolBar->addWidget(m_toolEdit);
        layout->addWidget(m_toolBar);

        auto* group = new QGroupBox(QStringLiteral("Group"), &m_window);
        setHelpContext(group, 4000);
        auto* groupLayout = new QVBoxLayout(group);
        m_button = new QPushButton(QStringLiteral("Button"), group);
        m_checkBox = new QCheckBox(QStringLiteral("Check"), group);
        setHelpContext(m_checkBox, 4001);
        groupLayout->addWidget(m_button);
        groupLayout->addWidget(m_checkBox);
        layout->addWidget(group);

        m_label = new QLabel(QStringLiteral("Label"), &m_window);
        layout->addWidget(m_label);

        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }
    // The help window and the override cursor are shared by the whole application, so whatever a
    // test left behind would reach the next one. Deleting is harmless when no help window was
    // opened.
    void TearDown() override {
        delete HelpWindow::instance();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // Gives screen coordinates, the kind of point HelpContextAt is called with.
    static QPoint centreOf(const QWidget* widget) {
        return widget->mapToGlobal(widget->rect().center());
    }
    QWidget* buttonOf(QAction* action) const { return m_toolBar->widgetForAction(action); }

    // Owns the widgets below through Qt's parent links, so the plain pointers are never deleted
    // here.
    QWidget m_window;
    QToolBar* m_toolBar = nullptr;
    QAction* m_helpedAction = nullptr;
    QAction* m_plainAction = nullptr;
    QLineEdit* m_toolEdit = nullptr;
    QPushButton* m_button = nullptr;
    QCheckBox* m_checkBox = nullptr;
    QLabel* m_label = nullptr;
};

// 0 stands for no context, and a null object gives 0 too. The button reports 0 although its group
// box has 4000: helpContext reads the object alone, and inheriting from parents is left to
// HelpContextAt.
TEST_F(ContextHelpTest, StoresContextsOnWidgetsAndActions) {
    EXPECT_EQ(helpContext(&m_window), 1);
    EXPECT_EQ(helpContext(m_helpedAction), 20);
    EXPECT_EQ(helpContext(m_plainAction), 0);
    EXPECT_EQ(helpContext(m_button), 0);
    EXPECT_EQ(helpContext(nullptr), 0);
    setHelpContext(m_button, 7);
    EXPECT_EQ(helpContext(m_button), 7);
}

// The search starts at the deepest widget under the point and goes outwards until something has a
// context. The button has none, so it gives its group's 4000; the label passes its turn to the
// window and gives 1.
TEST_F(ContextHelpTest, FindsTheDeepestContextUnderAPoint) {
    struct Case {
        const char* where;
        QPoint point;
        int context;
    };
    // Five pixels left of and above the window's own area, so no widget of the window contains the
    // point.
    const QPoint outside = m_window.mapToGlobal(QPoint(-5, -5));
    const Case cases[] = {
        {"check box with its own context", centreOf(m_checkBox), 4001},
        {"button inheriting its group's", centreOf(m_button), 4000},
        {"label inheriting the window's", centreOf(m_label), 1},
        {"toolbar button of an action with a context", centreOf(buttonOf(m_helpedAction)), 20},
        {"toolbar button of an action without one", centreOf(buttonOf(m_plainAction)), 3},
        {"control held by the toolbar", centreOf(m_toolEdit), 21},
        {"outside the window", outside, 0},
    };
    for (const Case& c : cases) {
        // Names the failing case, since the loop reports the same line for each of them.
        SCOPED_TRACE(c.where);
        EXPECT_EQ(HelpContextAt(&m_window, c.point), c.context);
    }
    EXPECT_EQ(HelpContextAt(nullptr, centreOf(m_button)), 0);

    // With the window's context removed, nothing from the label outwards has one, and the search
    // ends with 0.
    setHelpContext(&m_window, 0);
    EXPECT_EQ(HelpContextAt(&m_window, centreOf(m_label)), 0);
}

// One click in the mode must ask for help, end the mode, restore the cursor and leave the check
// box untouched. The click consists of a press and a release, so both signals are watched to show
// that neither half got through.
TEST_F(ContextHelpTest, ModeSwallowsTheNextPressAndShowsItsTopic) {
    ContextHelpMode mode;
    QSignalSpy requested(&mode, &ContextHelpMode::helpRequested);
    QSignalSpy checkBoxPressed(m_checkBox, &QCheckBox::pressed);
    QSignalSpy checkBoxClicked(m_checkBox, &QCheckBox::clicked);

    mode.setEnabled(true);
    EXPECT_TRUE(mode.isEnabled());
    // Fatal on null, because the next line reads the shape through the pointer.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);

    // A check box reacts only over its indicator and text, and the layout may stretch it far
    // beyond them. A point near the left edge makes the second click below toggle it reliably.
    const QPoint onTheBox(8, m_checkBox->height() / 2);
    QTest::mouseClick(m_checkBox, Qt::LeftButton, {}, onTheBox);
    EXPECT_FALSE(mode.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(requested.count(), 1);
    // The signal's first argument is the context found under the mouse.
    EXPECT_EQ(requested.at(0).at(0).toInt(), 4001);
    EXPECT_EQ(checkBoxPressed.count(), 0);
    EXPECT_EQ(checkBoxClicked.count(), 0);
    EXPECT_FALSE(m_checkBox->isChecked());
    ASSERT_TRUE(HelpWindow::instance());
    EXPECT_EQ(HelpWindow::instance()->browser()->source(), HelpWindow::topicUrl(4001));

    // Once off, presses reach the widgets again.
    QTest::mouseClick(m_checkBox, Qt::LeftButton, {}, onTheBox);
    EXPECT_EQ(checkBoxPressed.count(), 1);
    EXPECT_EQ(checkBoxClicked.count(), 1);
    EXPECT_TRUE(m_checkBox->isChecked());
    EXPECT_EQ(requested.count(), 1);
}

TEST_F(ContextHelpTest, RightButtonWorksLikeTheLeftOne) {
    ContextHelpMode mode;
    QSignalSpy requested(&mode, &ContextHelpMode::helpRequested);
    QSignalSpy triggered(m_helpedAction, &QAction::triggered);
    mode.setEnabled(true);
    QTest::mouseClick(buttonOf(m_helpedAction), Qt::RightButton);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 20);
    EXPECT_FALSE(mode.isEnabled());

    // The middle button is not a help request and does not end the mode.
    mode.setEnabled(true);
    QTest::mouseClick(m_button, Qt::MiddleButton);
    EXPECT_TRUE(mode.isEnabled());
    QTest::mouseClick(buttonOf(m_plainAction), Qt::LeftButton);
    ASSERT_EQ(requested.count(), 2);
    // The action clicked here has no context of its own, so the answer is the toolbar's 3.
    EXPECT_EQ(requested.at(1).at(0).toInt(), 3);
    EXPECT_EQ(triggered.count(), 0);
}

// Escape ends the mode with no request and no help window. The change signal fires twice, first
// with true on entering and then with false on leaving.
TEST_F(ContextHelpTest, EscapeLeavesTheModeWithoutHelp) {
    ContextHelpMode mode;
    QSignalSpy requested(&mode, &ContextHelpMode::helpRequested);
    QSignalSpy enabled(&mode, &ContextHelpMode::enabledChanged);
    mode.setEnabled(true);
    // The key goes to an ordinary button, so the mode has to catch it on its way to another
    // widget.
    QTest::keyClick(m_button, Qt::Key_Escape);
    EXPECT_FALSE(mode.isEnabled());
    EXPECT_EQ(requested.count(), 0);
    EXPECT_EQ(HelpWindow::instance(), nullptr);
    ASSERT_EQ(enabled.count(), 2);
    EXPECT_TRUE(enabled.at(0).at(0).toBool());
    EXPECT_FALSE(enabled.at(1).at(0).toBool());
}

// Each visible widget must get a cursor of its own, while a hidden one is passed over.
TEST_F(ContextHelpTest, SetCursorDeepReachesVisibleChildrenOnly) {
    auto* hidden = new QLabel(QStringLiteral("Hidden"), m_checkBox->parentWidget());
    hidden->hide();
    SetCursorDeep(&m_window, Qt::WhatsThisCursor);
    const QList<QWidget*> shown = {
        &m_window, m_toolBar, buttonOf(m_helpedAction), m_toolEdit, m_button, m_checkBox, m_label};
    for (const QWidget* widget : shown) {
        SCOPED_TRACE(widget->metaObject()->className());
        // A widget without its own cursor reports its parent's, so the shape alone would prove
        // nothing for the children; this attribute shows that the cursor was set on the widget
        // itself.
        EXPECT_TRUE(widget->testAttribute(Qt::WA_SetCursor));
        EXPECT_EQ(widget->cursor().shape(), Qt::WhatsThisCursor);
    }
    EXPECT_FALSE(hidden->testAttribute(Qt::WA_SetCursor));
}

TEST_F(ContextHelpTest, F1ShowsTheTopicOfTheDialog) {
    // Declared before the form so that it is destroyed after it, as the form is given one of its
    // tables.
    Catalogue catalogue;
    Tcolumnsettingsform form;
    form.setTable(catalogue.DetectionTable());
    form.show();
    form.activateWindow();
    // Waits for activation, so that the key press reaches a form that really has the input.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F1);
    ASSERT_TRUE(HelpWindow::instance());
    // The form is a separate window outside the fixture's tree, so this 4000 is its own context
    // and not the group box's.
    EXPECT_EQ(HelpWindow::instance()->browser()->source(), HelpWindow::topicUrl(4000));
}

} // namespace
