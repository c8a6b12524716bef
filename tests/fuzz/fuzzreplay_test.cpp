// Every input the fuzzers ever crashed on (fuzz/regressions/TARGET/) replayed
// against its target, so that a fixed fault stays fixed; under the sanitizer
// build a memory fault here fails the test as it failed the fuzzer.
#include "fuzztarget.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// target is the name of the folder an input lies in, file the path of the input itself.
struct Replay {
    std::string target;
    std::string file;
};

using FuzzFunction = int (*)(const std::uint8_t*, std::size_t);

// The names must equal the folder names letter for letter. An unknown name gives nullptr, which
// both tests below turn into a failure.
FuzzFunction targetNamed(const std::string& name) {
    if (name == "catalogue")
        return fuzzCatalogueFile;
    if (name == "archive")
        return fuzzArchiveLister;
    if (name == "zipdirectory")
        return fuzzZipDirectory;
    if (name == "dbase")
        return fuzzDbaseTable;
    if (name == "sgdimport")
        return fuzzSgdImport;
    if (name == "tableimport")
        return fuzzTableImport;
    if (name == "textimport")
        return fuzzTextImport;
    if (name == "spectrumpictures")
        return fuzzSpectrumPictures;
    if (name == "scannames")
        return fuzzScanNames;
    if (name == "siblingmessages")
        return fuzzSiblingMessages;
    if (name == "logiqx")
        return fuzzLogiqxDat;
    if (name == "softwarelist")
        return fuzzSoftwareList;
    if (name == "clrmamepro")
        return fuzzClrMameProDat;
    if (name == "tape")
        return fuzzTapeReader;
    if (name == "snapshot")
        return fuzzSnapshotReader;
    if (name == "disk")
        return fuzzDiskCatalogue;
    return nullptr;
}

// Called while GoogleTest sets up the parameterized tests, before a test body runs. A missing root
// folder simply gives an empty list here.
std::vector<Replay> allReplays() {
    std::vector<Replay> replays;
    const QDir root(QStringLiteral(SHELVIO_FUZZ_REGRESSIONS));
    for (const QString& target : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Lists only the files directly in the target's folder. QDirIterator promises no order, so
        // the paths are sorted below to keep the order of the tests stable.
        QDirIterator files(root.filePath(target), QDir::Files);
        std::vector<std::string> names;
        while (files.hasNext())
            names.push_back(files.next().toStdString());
        std::sort(names.begin(), names.end());
        for (const std::string& file : names)
            replays.push_back({target.toStdString(), file});
    }
    return replays;
}

class FuzzRegression : public ::testing::TestWithParam<Replay> {};

} // namespace

TEST_P(FuzzRegression, RunsCleanly) {
    const Replay& replay = GetParam();
    const FuzzFunction target = targetNamed(replay.target);
    // Has to end the test here, since the call below goes through this pointer.
    ASSERT_NE(target, nullptr) << "no fuzz target named " << replay.target;
    QFile file(QString::fromStdString(replay.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << replay.file;
    const QByteArray bytes = file.readAll();
    // The bytes go in as pointer and length, so an empty input is passed with size 0. A target
    // reports a normal run by returning 0.
    EXPECT_EQ(target(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size())),
              0);
}

// Also catches what the replays cannot: a folder without files yields no replay, so a misspelt
// name would go unnoticed, and so would an empty root.
TEST(FuzzRegressions, EveryFolderNamesATarget) {
    const QDir root(QStringLiteral(SHELVIO_FUZZ_REGRESSIONS));
    const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_FALSE(folders.isEmpty());
    for (const QString& target : folders)
        EXPECT_NE(targetNamed(target.toStdString()), nullptr) << target.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Fuzz, FuzzRegression, ::testing::ValuesIn(allReplays()),
    [](const ::testing::TestParamInfo<Replay>& info) {
        // Builds a readable test name: the input "crash-1a" in folder "tape" becomes
        // "tape_crash_1a". Two inputs of one target whose names differ only in punctuation would
        // get the same name, which GoogleTest rejects.
        std::string name =
            info.param.target + "_" +
            QFileInfo(QString::fromStdString(info.param.file)).fileName().toStdString();
        // GoogleTest accepts only letters, digits and underscores in these names. The cast keeps
        // bytes above 127 from reaching isalnum as negative numbers, which is undefined.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });
// With no stored inputs the suite has no instances, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);
