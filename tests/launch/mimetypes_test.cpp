// The Spectrum file types Shelvio teaches the desktop use the names the
// desktop already uses: for every pattern that another installed MIME package
// (Fuse's, freedesktop's) gives to a Spectrum type, ours names the same type,
// so that one file type never has two names.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// pattern -> type of one MIME package file.
std::multimap<std::string, std::string> patternTypes(const QString& path) {
    std::multimap<std::string, std::string> result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QXmlStreamReader xml(&file);
    std::string type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("mime-type"))
            type = xml.attributes().value("type").toString().toStdString();
        else if (xml.name() == QLatin1String("glob") && !type.empty())
            result.emplace(xml.attributes().value("pattern").toString().toLower().toStdString(),
                           type);
    }
    return result;
}

bool isSpectrumType(const std::string& type) {
    return type.find("x-spectrum") != std::string::npos;
}

TEST(SpectrumMimeTypes, NamesAgreeWithTheInstalledPackages) {
    const QString ours = QFileInfo(QStringLiteral(SHELVIO_DEMO)).absolutePath() +
                         "/../data/mime/shelvio-spectrum.xml";
    const auto ourTypes = patternTypes(ours);
    ASSERT_GT(ourTypes.size(), 40u) << ours.toStdString();
    int compared = 0;
    for (const QFileInfo& package :
         QDir("/usr/share/mime/packages").entryInfoList({"*.xml"}, QDir::Files)) {
        if (package.fileName() == "shelvio-spectrum.xml")
            continue;
        for (const auto& [pattern, type] : patternTypes(package.absoluteFilePath())) {
            if (!isSpectrumType(type))
                continue;
            const auto range = ourTypes.equal_range(pattern);
            for (auto it = range.first; it != range.second; ++it) {
                EXPECT_EQ(it->second, type)
                    << pattern << " in " << package.fileName().toStdString();
                ++compared;
            }
        }
    }
    if (compared == 0)
        GTEST_SKIP()
            << "no other package names Spectrum types here (fuse-emulator-gtk installs one)";
    EXPECT_GE(compared, 10);
}

} // namespace
