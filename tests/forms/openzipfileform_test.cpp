/*
 * Drives the dialog for choosing a file inside a zip through ChooseMember, which filters the
 * archive's members by a mask and hands the remaining lines to a chooser callback. The callback
 * passes them to the form's Choose, and a timer queued beforehand presses the buttons while the
 * dialog waits. The same form serves an accepted and a cancelled choice; a mask without a match
 * must give a message instead. The archive comes from the external zip tool, without which the
 * test is skipped.
 */
#include "engine/userinterface.h"
#include "launch/forms/openzipfileform.h"
#include "archives/zipfiles.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Keeps the messages in order instead of showing them, so no window blocks the test; a question is
// answered with Cancel.
class TRecordedMessages final : public TUserInterface {
public:
    std::vector<std::string> messages;
    TAnswer Ask(const std::string&, bool) override { return TAnswer::Cancel; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

// A zip made by the zip tool, holding b.tap, A.TZX and readme.txt.
std::string MakeZip(const QTemporaryDir& dir) {
    for (const char* name : {"b.tap", "A.TZX", "readme.txt"}) {
        QFile file(QDir(dir.path()).filePath(name));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns a string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("data of ") + name);
    }
    QProcess zip;
    // Running in the folder lets the members be named without a path, so the archive stores plain
    // "b.tap".
    zip.setWorkingDirectory(dir.path());
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("games.zip"), QStringLiteral("b.tap"),
                                      QStringLiteral("A.TZX"), QStringLiteral("readme.txt")});
    EXPECT_TRUE(zip.waitForFinished(30000));
    return QDir(dir.path()).filePath(QStringLiteral("games.zip")).toStdString();
}

}  // namespace

TEST(OpenZipFileForm, ChoosesAMemberFromTheSortedList) {
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
        GTEST_SKIP() << "the zip tool is not installed";
    QTemporaryDir dir;
    const std::string archive = MakeZip(dir);
    TOpenZipFileForm form;
    EXPECT_EQ(form.windowTitle(), "Open compressed file...");

    // The dialog chooses the second line: b.tap, after A.TZX.
    QTimer::singleShot(0, &form, [&form] {
        // Runs only once an event loop is turning, that is, while the dialog waits inside the
        // ChooseMember call below.
        auto* ok = form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled());
        form.SelectIndex(1);
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    const std::string chosen = ChooseMember(
        archive, "*.tap;*.tzx", [&form](const std::string& name, const TStringList& lines) {
            // The mask drops readme.txt, and A.TZX passes although the mask is in lower case.
            EXPECT_EQ(lines.size(), 2u);
            return form.Choose(name, lines);
        });
    EXPECT_EQ(chosen, "b.tap");

    auto* details = form.findChild<QTreeView*>(QStringLiteral("MembersDetails"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->model()->headerData(0, Qt::Horizontal).toString(), "File name:");
    EXPECT_EQ(details->model()->headerData(5, Qt::Horizontal).toString(), "CRC:");
    EXPECT_EQ(details->model()->index(0, 0).data().toString(), "A.TZX");
    form.SetViewMode(TOpenZipFileForm::ViewMode::LargeSymbols);
    EXPECT_EQ(form.CurrentViewMode(), TOpenZipFileForm::ViewMode::LargeSymbols);

    // Cancel gives nothing; no matching member gives the message.
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    EXPECT_EQ(ChooseMember(archive, "*.tap", [&form](const std::string& name, const TStringList& lines) {
                  return form.Choose(name, lines);
              }),
              "");
    TRecordedMessages messages;
    SetUserInterface(&messages);
    // None of the three members ends in .z80, so the result is empty although this chooser would
    // answer 0, the first line.
    EXPECT_EQ(ChooseMember(archive, "*.z80", [](const std::string&, const TStringList&) { return 0; }), "");
    // Takes the pointer back before the local recorder goes out of scope.
    SetUserInterface(nullptr);
    EXPECT_EQ(messages.messages, std::vector<std::string>{"No compressed file found!"});
}
