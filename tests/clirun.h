#pragma once
// Runs the built shelvio-cli as a user would, with its exit status and output.

#include <QString>
#include <QStringList>
#include <string>

struct CliRun {
    int status = -1; // -1 when it crashed or did not finish
    std::string out;
    std::string err;
};

// Standard output goes to outputFile when one is given (such as /dev/full).
CliRun runCli(const QStringList& arguments, const QString& outputFile = QString());
