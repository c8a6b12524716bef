/*
 * Starts the CLI, blocks for up to 60 seconds, then gathers exit status and both streams; a crash
 * gives -1, and redirected output leaves out empty.
 */
#include "clirun.h"

#include <QProcess>

CliRun runCli(const QStringList& arguments, const QString& outputFile) {
    QProcess process;
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(SHELVIO_CLI, arguments);
    process.waitForFinished(60000);
    CliRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}
