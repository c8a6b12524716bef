/*
 * Puts three commands into the menu it is given and connects them to the identify dialog, the
 * duplicate marking and the have-and-miss window. The actions work on the document and progress
 * objects passed in, which are captured by reference and so must live as long as the commands can
 * be triggered.
 */
#include "importers/forms/identifyactions.h"

#include "catalogue/cataloguedocument.h"
#include "engine/databasegrid.h"
#include "engine/userinterface.h"
#include "importers/forms/havemisswindow.h"
#include "importers/forms/identifyform.h"
#include "importers/identify.h"
#include "ui/contexthelp.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

// Flattens the groups into one row list and hands it over in a single call, so the marks of all
// groups are set together. Groups {1, 5} and {2, 7, 9} give five rows and the result 5. Without
// groups an empty list is still set and the result is 0, which the menu command answers with a
// message.
int markDuplicates(CatalogueDocument& document) {
    TDatabaseGrid& games = document.DetectionTable();
    std::vector<int> rows;
    for (const std::vector<int>& group : duplicateGroups(games))
        rows.insert(rows.end(), group.begin(), group.end());
    games.setMarkedRows(rows);
    return static_cast<int>(rows.size());
}

void addIdentifyActions(QMenu* database, QWidget* window, CatalogueDocument& document,
                        Progress& progress) {
    database->addSeparator();
    QAction* identify = database->addAction(QStringLiteral("Identify with DAT files ..."));
    identify->setObjectName(QStringLiteral("IdentifyAction"));
    identify->setStatusTip(
        QStringLiteral("Names the games whose file size and CRC a DAT file lists"));
    setHelpContext(identify, 4090);
    // With window as the context object, Qt drops the connection when the window is destroyed.
    QObject::connect(identify, &QAction::triggered, window,
                     [window, &document, &progress] { runIdentify(window, document, progress); });

    QAction* mark = database->addAction(QStringLiteral("Mark duplicates"));
    mark->setObjectName(QStringLiteral("MarkDuplicatesAction"));
    mark->setStatusTip(QStringLiteral(
        "Marks the lines that hold the same program as another line, in any wrapper"));
    setHelpContext(mark, 4090);
    QObject::connect(mark, &QAction::triggered, window, [&document] {
        if (markDuplicates(document) == 0)
            programUserInterface().showMessage("No duplicates found!");
    });

    QAction* haveMiss = database->addAction(QStringLiteral("Have and miss ..."));
    haveMiss->setObjectName(QStringLiteral("HaveMissAction"));
    haveMiss->setStatusTip(
        QStringLiteral("Shows which games of the DAT files the catalogue has and lacks"));
    setHelpContext(haveMiss, 4100);
    // One tool window, made on first use and shown again later.
    auto holder = std::make_shared<QPointer<HaveMissWindow>>();
    // The holder is shared so that the handler can store the pointer and find it again at the next
    // trigger. QPointer turns null when the window is deleted, and the next trigger then makes a
    // new one. Only a new window reads the remembered files; an existing one, even if closed,
    // keeps its DATs and just counts again.
    QObject::connect(haveMiss, &QAction::triggered, window, [window, &document, holder] {
        if (!*holder) {
            *holder = new HaveMissWindow(window, document);
            (*holder)->setDatFiles(rememberedDatFiles());
        } else {
            (*holder)->refresh();
        }
        (*holder)->show();
        (*holder)->raise();
        (*holder)->activateWindow();
    });
}
