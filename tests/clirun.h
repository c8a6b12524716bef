#pragma once
// Runs the built shelvio-cli as a user would, with its exit status and output.

#include <QStringList>
#include <string>

struct CliRun {
    int status = -1;  // -1 when it crashed or did not finish
    std::string out;
    std::string err;
};

CliRun Cli(const QStringList& arguments);
