// Shelvio: a catalogue manager for ZX Spectrum software.

#include "catalogue/forms/mainform.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "launch/tempfolder.h"
#include "ui/messageboxes.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Shelvio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Shelvio"));
    QApplication::setOrganizationName(QStringLiteral("Quendra"));
    QApplication::setApplicationVersion(QStringLiteral(SHELVIO_VERSION));

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    SetProgramArguments(arguments);
    ProgramDirectory = QDir(QApplication::applicationDirPath()).absolutePath().toStdString() + "/";

    TMessageBoxes messageBoxes;
    SetUserInterface(&messageBoxes);
    // Members of archives are extracted into a private folder, emptied at the end.
    TTempFolder& tempFolder = TTempFolder::Program();
    Tmainform mainform;
    messageBoxes.SetParent(&mainform);
    mainform.show();
    if (!tempFolder.Create())
        messageBoxes.ShowMessage(kTempFolderMissing);
    const int status = QApplication::exec();
    tempFolder.Empty();
    SetUserInterface(nullptr);
    return status;
}
