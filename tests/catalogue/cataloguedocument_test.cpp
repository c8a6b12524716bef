/*
 * Drives a CatalogueDocument through its tables, its file calls and its save and reload questions,
 * and checks the cells, flags and files that result. The edit tests replace CheckLineFile with a
 * lambda, so no game file is needed and each check can be counted or recorded. The tests for
 * outside changes write the same path through a second document, then let a scripted user
 * interface answer and record what was asked. Order matters there: the document under test must
 * have opened the file before the other one overwrites it.
 */
#include "catalogue/cataloguedocument.h"
#include "catalogue/flags.h"
#include "engine/userinterface.h"
#include "linetesttables.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CatalogueDocument, DirectoryEditGoesToEveryMarkedLineAndRechecksTheirFiles) {
    CatalogueDocument document;
    TDatabaseGrid& games = document.DetectionTable();
    TDatabaseGrid& folders = document.DirectoriesTable();
    // Directory cells in the games table hold folder ids, not paths: "2" stands for the /zx/new/
    // record added below.
    folders.setCell(1, 1, "/zx/old/");
    folders.AddRecordByColumns("ID|Directory", "2|/zx/new/");
    fillGames(games, {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}, {"F", ""}});
    const int dir = games.ColumnIndex("Directory");
    const int flags = games.ColumnIndex("Flags");
    for (int row = 1; row <= 6; ++row)
        games.setCell(dir, row, "1");
    std::vector<int> checked;
    // The answer depends on the id in the cell at the moment of the call. A marked line can
    // therefore end with "V" only if its check ran after the new id was written; a check made too
    // early would still see "1" and return kUnusable.
    document.CheckLineFile = [&checked](TDatabaseGrid& table, int row) {
        checked.push_back(row);
        // The new folder holds the files; the old one does not.
        return table.cell(table.ColumnIndex("Directory"), row) == "2" ? kFilePresent : kUnusable;
    };
    for (const int row : {1, 3, 4, 6})
        games.MarkRecord(row);

    ASSERT_TRUE(games.chooseLookupValue(dir, 3, "2")); // the user picks the new folder on line 3
    for (int row = 1; row <= 6; ++row) {
        const bool marked = row == 1 || row == 3 || row == 4 || row == 6;
        EXPECT_EQ(games.cell(dir, row), marked ? "2" : "1") << "line " << row;
        EXPECT_EQ(games.cell(flags, row), marked ? "V" : "") << "line " << row;
    }
    // Neither the order nor the number of checks per line matters here, just which lines were
    // checked. Sorting comes first because std::unique drops adjacent duplicates only.
    std::sort(checked.begin(), checked.end());
    checked.erase(std::unique(checked.begin(), checked.end()), checked.end());
    EXPECT_EQ(checked, (std::vector<int>{1, 3, 4, 6}));
    // The busy count must be back to zero after the spread edit, since a document left busy would
    // stop reacting to later edits.
    EXPECT_EQ(document.busy(), 0);

    // An unmarked line's folder is its own: the marked lines keep theirs.
    checked.clear();
    ASSERT_TRUE(games.chooseLookupValue(dir, 5, "1"));
    ASSERT_TRUE(games.chooseLookupValue(dir, 2, "2"));
    for (int row = 1; row <= 6; ++row) {
        const bool marked = row == 1 || row == 3 || row == 4 || row == 6;
        EXPECT_EQ(games.cell(dir, row), marked || row == 2 ? "2" : "1") << "line " << row;
    }
    EXPECT_EQ(checked, (std::vector<int>{2})) << "line 5 kept its folder: nothing to check";
}

TEST(CatalogueDocument, LocationEditsRecheckOnlyTheLineAndNotWhileBusy) {
    CatalogueDocument document;
    TDatabaseGrid& games = document.DetectionTable();
    fillGames(games, {{"A", ""}, {"B", ""}});
    // Both lines are marked so that a File name edit wrongly spreading like a Directory edit would
    // give two checks instead of one.
    games.MarkRecord(1);
    games.MarkRecord(2);
    int checks = 0;
    document.CheckLineFile = [&checks](TDatabaseGrid&, int) {
        ++checks;
        return kUnusable;
    };
    const int fileName = games.ColumnIndex("File name");
    const int flags = games.ColumnIndex("Flags");
    ASSERT_TRUE(games.editCell(fileName, 2, "jetpac.tap"));
    EXPECT_EQ(checks, 1) << "File name re-checks its own line only";
    EXPECT_EQ(games.cell(flags, 2), "I");
    EXPECT_EQ(games.cell(flags, 1), "");

    ASSERT_TRUE(games.editCell(games.ColumnIndex("Game name"), 2, "Jetpac"));
    EXPECT_EQ(checks, 1) << "other columns check nothing";

    {
        // The edit itself still succeeds while the scope is alive; what is held back is the check,
        // which would otherwise raise the count to 2.
        BusyScope busy(document);
        ASSERT_TRUE(games.editCell(fileName, 1, "x.tap"));
    }
    EXPECT_EQ(checks, 1) << "a busy document does not react";
}

TEST(CatalogueDocument, OpenSaveAndNewKeepTheFileName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath(QStringLiteral("games.ldb")).toStdString();
    CatalogueDocument document;
    std::string error;
    EXPECT_FALSE(document.save(error)) << "a new catalogue has no file to save to";
    TDatabaseGrid& games = document.DetectionTable();
    ASSERT_TRUE(games.editCell(games.ColumnIndex("Game name"), 1, "Jetpac"));
    EXPECT_TRUE(document.HasChanged());
    ASSERT_TRUE(document.saveAs(file, error)) << error;
    EXPECT_EQ(document.fileName(), file);
    EXPECT_FALSE(document.HasChanged());

    // A second document reads the file back, so the name must come from disk and not from the
    // first document's memory.
    CatalogueDocument other;
    ASSERT_TRUE(other.open(file, error)) << error;
    EXPECT_EQ(names(other.DetectionTable()), (std::vector<std::string>{"Jetpac"}));
    EXPECT_FALSE(other.open(file + ".missing", error));
    EXPECT_EQ(other.fileName(), file) << "a failed open keeps the open file";
    other.newCatalogue();
    EXPECT_TRUE(other.fileName().empty());
    EXPECT_TRUE(other.DetectionTable().IsTableEmpty());
}

// ---- A file changed by another program -------------------------------------------

namespace {

// Saves a catalogue whose games table holds one line with this name.
void saveWithName(const std::string& file, const std::string& name) {
    // A separate document does the writing, so the one under test learns of the change from the
    // file alone. The helper must keep returning void because ASSERT_TRUE needs that.
    CatalogueDocument other;
    other.DetectionTable().setCell(other.DetectionTable().ColumnIndex("Game name"), 1, name);
    std::string error;
    ASSERT_TRUE(other.saveAs(file, error)) << error;
}

std::string firstName(CatalogueDocument& document) {
    return std::string(
        document.DetectionTable().cell(document.DetectionTable().ColumnIndex("Game name"), 1));
}

} // namespace

TEST(CatalogueDocument, AsksBeforeSavingOverAFileChangedSinceItWasRead) {
    struct Case {
        const char* name;
        // Index into the answers offered: 0 reload, 1 save as, 2 overwrite; -1 picks none and
        // cancels.
        int choice;
        SaveOutcome outcome;
        const char* onDisk; // the first game name in the file afterwards
        const char* inHere; // the first game name in the document afterwards
        bool savedAsOther;  // the document's file is the other one afterwards
    };
    const Case cases[] = {
        {"Reload", 0, SaveOutcome::Reloaded, "theirs", "theirs", false},
        {"SaveAs", 1, SaveOutcome::SavedAs, "theirs", "mine", true},
        {"Overwrite", 2, SaveOutcome::Saved, "mine", "mine", false},
        {"Cancel", -1, SaveOutcome::Cancelled, "theirs", "mine", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for every case keeps a mine.ldb saved by one from reaching the next.
        QTemporaryDir dir;
        const std::string file = dir.filePath("games.ldb").toStdString();
        const std::string other = dir.filePath("mine.ldb").toStdString();
        saveWithName(file, "first");
        CatalogueDocument document;
        std::string error;
        ASSERT_TRUE(document.open(file, error)) << error;
        document.DetectionTable().setCell(document.DetectionTable().ColumnIndex("Game name"), 1,
                                          "mine");
        // By now the file was read as "first", the document holds "mine" and the disk holds
        // "theirs", so each outcome can be told from the names left behind.
        saveWithName(file, "theirs");
        ScriptedUserInterface ui{Answer::No};
        ui.choices = {c.choice};
        EXPECT_EQ(document.saveAsking(
                      ui, [&] { return other; }, error),
                  c.outcome)
            << error;
        EXPECT_EQ(ui.questions, std::vector<std::string>{kChangedOnDiskQuestion});
        EXPECT_EQ(ui.offeredAnswers, (std::vector<std::vector<std::string>>{
                                         {kReloadAnswer, kSaveAsAnswer, kOverwriteAnswer}}));
        EXPECT_TRUE(ui.messages.empty());
        // This reads games.ldb even in the SaveAs case, where it must still hold "theirs" because
        // the document went to mine.ldb.
        CatalogueDocument onDisk;
        ASSERT_TRUE(onDisk.open(file, error)) << error;
        EXPECT_EQ(firstName(onDisk), c.onDisk);
        EXPECT_EQ(firstName(document), c.inHere);
        EXPECT_EQ(document.fileName(), c.savedAsOther ? other : file);
        // Nothing is asked when the file is as it was read.
        if (c.outcome != SaveOutcome::Cancelled) {
            // The second save shows that reloading, saving elsewhere and overwriting each bring
            // the document back in step with its file. Cancel is left out because the file there
            // still differs from what was read.
            ui.questions.clear();
            EXPECT_EQ(document.saveAsking(
                          ui, [&] { return other; }, error),
                      SaveOutcome::Saved);
            EXPECT_TRUE(ui.questions.empty());
            EXPECT_TRUE(ui.messages.empty());
        }
    }
}

TEST(CatalogueDocument, OffersOnceToReloadAFileChangedMeanwhile) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("games.ldb").toStdString();
    saveWithName(file, "first");
    CatalogueDocument document;
    std::string error;
    ASSERT_TRUE(document.open(file, error)) << error;
    ScriptedUserInterface ui{Answer::No};
    // False is returned both when there is nothing to offer and when the offer is declined; the
    // recorded questions tell the two apart.
    EXPECT_FALSE(document.offerReload(ui, error));
    EXPECT_TRUE(ui.questions.empty()) << "nothing changed";
    EXPECT_TRUE(ui.messages.empty());

    saveWithName(file, "second");
    EXPECT_FALSE(document.offerReload(ui, error));
    EXPECT_EQ(ui.questions, std::vector<std::string>{kReloadQuestion});
    EXPECT_FALSE(document.offerReload(ui, error));
    EXPECT_EQ(ui.questions.size(), 1u) << "the same change is offered once";
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(firstName(document), "first");

    // A further change is offered again, although the previous one was declined.
    saveWithName(file, "third");
    document.DetectionTable().setCell(document.DetectionTable().ColumnIndex("Game name"), 1,
                                      "edited");
    // With unsaved edits flagged, the question asked is the one about losing them, not the plain
    // reload question.
    document.DetectionTable().setHasChanged(true);
    ui.otherwise = Answer::Yes;
    EXPECT_TRUE(document.offerReload(ui, error)) << error;
    EXPECT_EQ(ui.questions.back(), kReloadLosingQuestion);
    EXPECT_EQ(firstName(document), "third");
    // Accepting the reload also renews what the document knows of the file, so it no longer counts
    // as changed.
    EXPECT_FALSE(document.changedOnDisk());
}
