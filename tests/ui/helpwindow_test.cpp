// The help window: topics by context number, the page for contexts without a
// topic, and the links between topics.

#include "casename.h"
#include "ui/helpwindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Collects the link targets in document order, each one once. Text formatting can split a single
// link into several fragments, which would otherwise list the same target again.
QStringList linkTargets(const QTextDocument* document) {
    QStringList targets;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // An anchor that only marks a place in the page has no target and is left out.
            if (format.isAnchor() && !format.anchorHref().isEmpty() &&
                !targets.contains(format.anchorHref()))
                targets << format.anchorHref();
        }
    return targets;
}

// The topic files shipped with the program, without the contents page.
QStringList topicFiles() {
    HelpWindow::hasTopic(0); // makes sure the resources are registered
    QStringList files = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")});
    // The contents page is not a topic itself, and keeping it would upset the comparison of its
    // links with the topics.
    files.removeAll(QStringLiteral("index.html"));
    return files;
}

class HelpWindowTest : public ::testing::Test {
protected:
    // There is one help window for the whole application; deleting it lets each test start without
    // one.
    void TearDown() override { delete HelpWindow::instance(); }

    // Returns a value, which rules out the fatal checks of the test library, as those work only in
    // void functions. A failure is merely recorded and the result may be null, so callers check it
    // before use.
    HelpWindow* shown(int context) {
        ShowHelpTopic(context);
        HelpWindow* window = HelpWindow::instance();
        EXPECT_TRUE(window && window->isVisible());
        return window;
    }
};

struct TopicCase {
    int context;
    const char* title;
    const char* phrase; // something the topic must explain
};

// The test library finds this by argument lookup and prints, for example, 160 Options in a failure
// message instead of the raw bytes of the case.
void PrintTo(const TopicCase& c, std::ostream* os) {
    *os << c.context << ' ' << c.title;
}

// Adds only the parameter interface, because the fixture already derives from the test base class
// and TestWithParam would bring in a second one.
class HelpTopicTest : public HelpWindowTest, public ::testing::WithParamInterface<TopicCase> {};

TEST_P(HelpTopicTest, ShowsTheTopicOfItsContext) {
    const TopicCase& c = GetParam();
    EXPECT_TRUE(HelpWindow::hasTopic(c.context));
    HelpWindow* window = shown(c.context);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->browser()->source(), HelpWindow::topicUrl(c.context));
    EXPECT_EQ(window->browser()->documentTitle(), c.title);
    // Only the end is compared, which leaves the window free to put other text before the topic's
    // title.
    EXPECT_TRUE(window->windowTitle().endsWith(c.title)) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->browser()->toPlainText().contains(c.phrase));
}

// Title and phrase together show that a number leads to the right page and not just to some page.
// The phrases are matched with upper and lower case as written.
INSTANTIATE_TEST_SUITE_P(
    Topics, HelpTopicTest,
    ::testing::Values(TopicCase{1, "The main window", "Detected directories"},
                      TopicCase{2, "Database files", ".bak"},
                      TopicCase{10, "Wildcard searching", "shelvio-cli search"},
                      TopicCase{4000, "Column settings", "Select standard columns:"},
                      TopicCase{4001, "Adding a user column", "select type:"},
                      TopicCase{60, "Running games: the applications page", "Fallback emulators"},
                      TopicCase{105, "Choosing a file inside an archive", "large symbols"},
                      TopicCase{160, "Options", "Cancel"},
                      TopicCase{2260, "The Options command", "Applications"}),
    CaseName());

TEST_F(HelpWindowTest, AContextWithoutATopicSaysSoAndLeadsToTheContents) {
    // Besides a number far from the others, this tries 0, which stands for no context, and 4002,
    // right after 4001, which does have a topic.
    for (int context : {12345, 0, 4002}) {
        SCOPED_TRACE(context);
        EXPECT_FALSE(HelpWindow::hasTopic(context));
        HelpWindow* window = shown(context);
        ASSERT_TRUE(window);
        QTextBrowser* browser = window->browser();
        const QString text = browser->toPlainText();
        EXPECT_TRUE(text.contains("There is no help for this item yet")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::number(context)));

        const QStringList links = linkTargets(browser->document());
        // Exactly one link is expected, and the check is fatal because the next line takes the
        // first entry.
        ASSERT_EQ(links, QStringList({"index.html"}));
        // Follows the link without a click by resolving it against the current address, so the
        // relative name has to work from the substitute page as well.
        browser->setSource(browser->source().resolved(QUrl(links.first())));
        EXPECT_EQ(browser->source(), HelpWindow::contentsUrl());
        EXPECT_EQ(browser->documentTitle(), "Shelvio help");

        auto* back = window->findChild<QPushButton*>("BackButton");
        ASSERT_TRUE(back && back->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        // Going back must bring up the page for the same number again, not just the general
        // message.
        EXPECT_TRUE(browser->toPlainText().contains(QString::number(context)));
    }
}

// A second request reuses the open window and replaces its topic, and the window stays non-modal
// so that the program remains usable beside it.
TEST_F(HelpWindowTest, OneWindowServesEveryRequest) {
    HelpWindow* first = shown(1);
    HelpWindow* second = shown(4000);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->browser()->documentTitle(), "Column settings");

    // The button is looked up by object name, so renaming it in the window breaks this test.
    QTest::mouseClick(first->findChild<QPushButton*>("ContentsButton"), Qt::LeftButton);
    EXPECT_EQ(first->browser()->source(), HelpWindow::contentsUrl());
}

// A modal dialog blocks the other windows of the application but not its own children, so the help
// window has to become a child of the dialog to be usable while it is open.
TEST_F(HelpWindowTest, JoinsAModalDialogSoThatItTakesInput) {
    HelpWindow* window = shown(1);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->parentWidget(), nullptr);
    {
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        // Shown rather than executed, so that control returns here while the dialog is still open.
        dialog.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        ASSERT_EQ(shown(4000), window);
        EXPECT_EQ(window->parentWidget(), &dialog);
        // Changing the parent can turn a window into a widget embedded in the dialog; it has to
        // remain a window of its own.
        EXPECT_TRUE(window->isWindow());
        EXPECT_EQ(window->browser()->documentTitle(), "Column settings");
    }
    // Leaving the block destroyed the dialog and the help window with it, so the shared pointer
    // must be null and not dangle. The next request then creates a new window.
    EXPECT_EQ(HelpWindow::instance(), nullptr) << "the window went with its dialog";
    EXPECT_TRUE(shown(2));
}

TEST_F(HelpWindowTest, TheContentsListEveryTopic) {
    const QStringList topics = topicFiles();
    // Without any topics the loop below would check nothing.
    ASSERT_FALSE(topics.isEmpty());
    showHelpContents();
    const QStringList links = linkTargets(HelpWindow::instance()->browser()->document());
    // Equal sets prove both directions: each topic is linked from the contents, and no link leads
    // anywhere else. The order does not matter.
    EXPECT_EQ(QSet<QString>(links.begin(), links.end()),
              QSet<QString>(topics.begin(), topics.end()));
    // Topic names consist of digits alone before the ending: 4001.html passes, about.html does
    // not.
    static const QRegularExpression topicName(QStringLiteral("^\\d+\\.html$"));
    for (const QString& topic : topics)
        EXPECT_TRUE(topicName.match(topic).hasMatch()) << topic.toStdString();
}

TEST_F(HelpWindowTest, EveryLinkBetweenTopicsLeadsToATopic) {
    const QStringList files = topicFiles() << QStringLiteral("index.html");
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QFile topic(QStringLiteral(":/help/") + file);
        ASSERT_TRUE(topic.open(QIODevice::ReadOnly));
        QTextDocument document;
        // Parses the page in a document of its own, so no help window is needed to read its title
        // and links.
        document.setHtml(QString::fromUtf8(topic.readAll()));
        EXPECT_FALSE(document.metaInformation(QTextDocument::DocumentTitle).isEmpty());
        // The target is appended to the folder unchanged, so a link has to be a bare file name;
        // one with a # part or a web address would fail.
        for (const QString& link : linkTargets(&document))
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/") + link)) << link.toStdString();
    }
}

} // namespace
