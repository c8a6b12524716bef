/*
 * Drives the archive member dialog through its modal loop and checks what ChooseMember makes of
 * the outcome. Because choose() does not return until the dialog closes, the user's actions are
 * queued beforehand with zero-delay timers that fire inside its event loop. ChooseMember reads and
 * filters the archive, hands the lines to a callback and turns the returned index into a member
 * name, or an empty string when nothing was chosen. Messages go to a process-wide interface, which
 * two tests replace with a recording one and reset before it leaves scope.
 */
#include "archives/zipfiles.h"
#include "engine/userinterface.h"
#include "fakes.h"
#include "launch/forms/openzipfileform.h"
#include "ui/helpwindow.h"

#include <QApplication>
#include <QTextBrowser>

#include <QAbstractItemView>
#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// A zip made by the zip tool, holding b.tap, A.TZX and readme.txt.
std::string makeZip(const QTemporaryDir& dir) {
    // b.tap is stored before A.TZX, so archive order differs from sorted order: index 1 means
    // b.tap only if the list was sorted.
    for (const char* name : {"b.tap", "A.TZX", "readme.txt"}) {
        // The QFile is destroyed at the end of each pass, which flushes and closes it before zip
        // reads the data.
        QFile file(QDir(dir.path()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("data of ") + name);
    }
    QProcess zip;
    zip.setWorkingDirectory(dir.path());
    zip.start(QStringLiteral("zip"),
              {QStringLiteral("-q"), QStringLiteral("games.zip"), QStringLiteral("b.tap"),
               QStringLiteral("A.TZX"), QStringLiteral("readme.txt")});
    EXPECT_TRUE(zip.waitForFinished(30000));
    return QDir(dir.path()).filePath(QStringLiteral("games.zip")).toStdString();
}

} // namespace

TEST(OpenZipFileForm, ChoosesAMemberFromTheSortedList) {
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
        GTEST_SKIP() << "the zip tool is not installed";
    // The directory and the archive in it are deleted with this object, so it has to outlive both
    // reads of the archive below.
    QTemporaryDir dir;
    const std::string archive = makeZip(dir);
    TOpenZipFileForm form;
    EXPECT_EQ(form.windowTitle(), "Open compressed file...");

    // The dialog chooses the second line: b.tap, after A.TZX.
    QTimer::singleShot(0, &form, [&form] {
        auto* ok = form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled());
        form.selectIndex(1);
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    const std::string chosen = ChooseMember(
        archive, "*.tap;*.tzx", [&form](const std::string& name, const StringList& lines) {
            // readme.txt matches neither pattern, while A.TZX matches *.tzx despite its case,
            // leaving two of three members.
            EXPECT_EQ(lines.size(), 2u);
            return form.choose(name, lines);
        });
    EXPECT_EQ(chosen, "b.tap");

    auto* details = form.findChild<QTreeView*>(QStringLiteral("MembersDetails"));
    ASSERT_NE(details, nullptr);
    // Columns follow the tab-separated fields of a line: 0 is the name and 5, the last, the CRC.
    EXPECT_EQ(details->model()->headerData(0, Qt::Horizontal).toString(), "File name:");
    EXPECT_EQ(details->model()->headerData(5, Qt::Horizontal).toString(), "CRC:");
    EXPECT_EQ(details->model()->index(0, 0).data().toString(), "A.TZX");
    form.setViewMode(TOpenZipFileForm::ViewMode::LargeSymbols);
    EXPECT_EQ(form.currentViewMode(), TOpenZipFileForm::ViewMode::LargeSymbols);

    // Cancel gives nothing; no matching member gives the message.
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    // The same form is used a second time, so a selection left from the first run must not leak
    // into a cancelled one.
    EXPECT_EQ(ChooseMember(archive, "*.tap",
                           [&form](const std::string& name, const StringList& lines) {
                               return form.choose(name, lines);
                           }),
              "");
    ScriptedUserInterface messages;
    setUserInterface(&messages);
    // The callback's 0 would mean the first line, so the empty result comes from there being no
    // match, not from a cancel.
    EXPECT_EQ(
        ChooseMember(archive, "*.z80", [](const std::string&, const StringList&) { return 0; }),
        "");
    setUserInterface(nullptr);
    EXPECT_EQ(messages.messages, std::vector<std::string>{"No compressed file found!"});
}

// In each of the four views a click on a member selects it (OK enabled) and
// OK or a double click chooses it.
struct ViewCase {
    // Becomes the last part of the test's name, so it must be unique and made of characters gtest
    // accepts there.
    const char* name;
    const char* hint; // the toolbar action's hint
    bool doubleClick;
};

class OpenZipFileFormViews : public ::testing::TestWithParam<ViewCase> {};

TEST_P(OpenZipFileFormViews, ClickingAMemberChoosesIt) {
    const ViewCase& c = GetParam();
    // Already in sorted order, with six fields each; index 1 is b.tap. No archive is needed
    // because choose() is called directly.
    const StringList lines = {"A.TZX\t10\tTape\t\t....\t00000000",
                              "b.tap\t20\tTape\t\t....\t00000000",
                              "c.z80\t30\tSnapshot\t\t....\t00000000"};
    TOpenZipFileForm form;
    // Capturing locals by reference works because choose() below blocks until this has run.
    QTimer::singleShot(0, &form, [&] {
        QAction* viewAction = nullptr;
        for (QAction* action : form.findChildren<QAction*>())
            if (action->toolTip() == QLatin1String(c.hint))
                viewAction = action;
        ASSERT_NE(viewAction, nullptr);
        viewAction->trigger();
        auto* stack = form.findChild<QStackedWidget*>();
        auto* view = qobject_cast<QAbstractItemView*>(stack->currentWidget());
        ASSERT_NE(view, nullptr);
        // Lets the newly shown view finish its pending layout, since the item's rectangle is
        // measured next.
        QCoreApplication::processEvents();
        // The rectangle is in viewport coordinates, which is why the clicks go to viewport() and
        // not to the view.
        const QRect rect = view->visualRect(view->model()->index(1, 0));
        ASSERT_TRUE(rect.isValid()) << "member not shown";
        auto* ok = form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(form.selectedIndex(), 1);
        if (c.doubleClick)
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        else
            ok->click();
        if (form.isVisible())
            form.reject(); // the test failed; do not hang
    });
    // The result is the index of the chosen line, here the one clicked in the timer.
    EXPECT_EQ(form.choose("games.zip", lines), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Views, OpenZipFileFormViews,
    ::testing::Values(ViewCase{"LargeSymbols", "large symbols", false},
                      ViewCase{"SmallSymbols", "small symbols", false},
                      ViewCase{"List", "list", false}, ViewCase{"Details", "details", false},
                      ViewCase{"LargeSymbolsDoubleClick", "large symbols", true},
                      ViewCase{"SmallSymbolsDoubleClick", "small symbols", true},
                      ViewCase{"ListDoubleClick", "list", true},
                      ViewCase{"DetailsDoubleClick", "details", true}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// An archive of a kind the reader cannot read says so, as shelvio-cli does.
TEST(OpenZipFileForm, UnreadableKindSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("games.zoo");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The space after \x1a ends the hex escape, as it is not a hex digit.
    file.write("ZOO 2.10 Archive.\x1a not really");
    file.close();
    ScriptedUserInterface messages;
    setUserInterface(&messages);
    EXPECT_EQ(ChooseMember(path.toStdString(), "*.*",
                           [](const std::string&, const StringList&) { return 0; }),
              "");
    setUserInterface(nullptr);
    ASSERT_EQ(messages.messages.size(), 1u);
    // rfind with position 0 can match only at the start, making this a prefix test: the message
    // must begin with the archive's path.
    EXPECT_EQ(messages.messages[0].rfind(path.toStdString() + ": ", 0), 0u) << messages.messages[0];
    EXPECT_EQ(messages.messages[0].find("No compressed file found!"), std::string::npos);
    EXPECT_FALSE(isReadableArchive("games.zoo"));
    // The extension is compared without regard to case.
    EXPECT_TRUE(isReadableArchive("games.7Z"));
}

// F1 in the dialog shows its help topic.
TEST(OpenZipFileForm, F1ShowsItsTopic) {
    TOpenZipFileForm form;
    // Filled and shown without choose(), so nothing blocks and the test can send the key itself.
    form.setMembers({"A.TZX\t10\tTape\t\t....\t00000000"});
    form.show();
    form.activateWindow();
    // Until a window of the application is active there is no focus widget to receive the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_F1);
    HelpWindow* help = HelpWindow::instance();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->browser()->source(), HelpWindow::topicUrl(105));
    delete help;
}
