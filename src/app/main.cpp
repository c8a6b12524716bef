// Shelvio: a catalogue manager for ZX Spectrum software.

#include "app/mainform.h"
#include "archives/tempfolder.h"
#include "engine/textcodec.h"
#include "engine/userinterface.h"
#include "engine/velmora.h"
#include "ui/messageboxes.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Shelvio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Shelvio"));
    QApplication::setOrganizationName(QStringLiteral("Quendra"));
    QApplication::setApplicationVersion(QStringLiteral(SHELVIO_VERSION));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("shelvio"), QIcon(QStringLiteral(":/icons/shelvio.png"))));

    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    setProgramArguments(arguments);
    ProgramDirectory = pathBytes(QDir(QApplication::applicationDirPath()).absolutePath()) + "/";

    MessageBoxes messageBoxes;
    // Registered before the main window is built, so that a question or message raised during its
    // construction has somewhere to go; the window becomes the parent once it exists.
    setUserInterface(&messageBoxes);
    // Members of archives are extracted into a private folder, emptied at the end.
    TempFolder& tempFolder = TempFolder::program();
    Tmainform mainform;
    messageBoxes.setParent(&mainform);
    mainform.show();
    // A failure here is reported over the window already shown, and the program runs on.
    if (!tempFolder.Create())
        messageBoxes.showMessage(kTempFolderMissing);
    const int status = QApplication::exec();
    mainform.setWindowTitle(mainform.windowTitle() +
                            QStringLiteral(" (deleting temporary files...)"));
    // The event loop has ended by now, so the new title would not be drawn before the deletion
    // without this call.
    QApplication::processEvents();
    tempFolder.emptyFolder();
    // Cleared while messageBoxes still exists, so the global pointer never outlives it.
    setUserInterface(nullptr);
    return status;
}
