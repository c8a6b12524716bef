#include "cli/cli.h"

#include "catalogue/cataloguedocument.h"
#include "catalogue/databasefile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

int g_outputErrno = 0;

QString fromBytes(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toBytes(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace

int usageError(std::string_view message) {
    std::fprintf(stderr, "shelvio-cli: %.*s\nTry 'shelvio-cli --help'.\n",
                 static_cast<int>(message.size()), message.data());
    return kBadUsage;
}

int fileError(std::string_view file, std::string_view message) {
    std::fprintf(stderr, "shelvio-cli: %.*s: %.*s\n", static_cast<int>(file.size()), file.data(),
                 static_cast<int>(message.size()), message.data());
    return kFailed;
}

int failure(std::string_view message) {
    std::fprintf(stderr, "shelvio-cli: %.*s\n", static_cast<int>(message.size()), message.data());
    return kFailed;
}

std::string notRegularFileReason(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return "is a folder, not a file";
    return "is not a regular file";
}

bool loadCatalogue(const std::string& file, Catalogue& catalogue, int& status) {
    std::string error = notRegularFileReason(file);
    if (error.empty() && LoadDatabaseFile(file, catalogue, error))
        return true;
    status = fileError(file, error);
    return false;
}

int openDocument(CatalogueDocument& document, const std::string& file) {
    std::string error = notRegularFileReason(file);
    if (error.empty() && document.Open(file, error))
        return kOk;
    return fileError(file, error);
}

int saveDocument(CatalogueDocument& document) {
    std::string error;
    if (document.Save(error))
        return kOk;
    return fileError(document.FileName(), error);
}

void writeOut(std::string_view text) {
    if (text.empty())
        return;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && g_outputErrno == 0)
        g_outputErrno = errno != 0 ? errno : EIO;
}

std::string outputFailure() {
    if (std::fflush(stdout) != 0 && g_outputErrno == 0)
        g_outputErrno = errno != 0 ? errno : EIO;
    if (g_outputErrno == 0 && std::ferror(stdout))
        g_outputErrno = EIO;
    if (g_outputErrno == 0)
        return {};
    return std::string("cannot write the output: ") + std::strerror(g_outputErrno);
}

void Output::append(std::string_view text) {
    m_buffer.append(text);
    if (m_buffer.size() >= (1u << 20))
        flush();
}

void Output::flush() {
    writeOut(m_buffer);
    m_buffer.clear();
}

CommandLine::CommandLine(std::string command, std::vector<std::string> arguments)
    : m_command(std::move(command)), m_arguments(std::move(arguments)) {
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

bool CommandLine::parse() {
    QStringList arguments{fromBytes("shelvio-cli " + m_command)};
    for (const std::string& argument : m_arguments)
        arguments.append(fromBytes(argument));
    return m_parser.parse(arguments);
}

int CommandLine::parseError() const {
    const QStringList unknown = m_parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const std::string name = toBytes(unknown.front());
        return usageError(m_command + ": unknown option " + (name.size() == 1 ? "-" : "--") + name);
    }
    // "Missing value after '--masks'." in the style of the other messages.
    std::string text = toBytes(m_parser.errorText());
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z')
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    return usageError(m_command + ": " + text);
}

std::string CommandLine::value(const QCommandLineOption& option) const {
    return toBytes(m_parser.value(option));
}

std::vector<std::string> CommandLine::values(const QCommandLineOption& option) const {
    std::vector<std::string> values;
    for (const QString& value : m_parser.values(option))
        values.push_back(toBytes(value));
    return values;
}

std::vector<std::string> CommandLine::operands() const {
    std::vector<std::string> operands;
    for (const QString& operand : m_parser.positionalArguments())
        operands.push_back(toBytes(operand));
    return operands;
}

} // namespace cli
