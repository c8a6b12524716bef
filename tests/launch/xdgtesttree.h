#pragma once
// A private XDG tree for one test: its own config home, config folder, data
// home and data folder, with the environment pointing at them (and at the
// desktop's MIME database, linked in unchanged, so that file types are known as
// before) until the tree is destroyed. Also the fake emulator: a small shell
// script that writes its arguments, one per line, into a file.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <string>

namespace xdgtest {

class TXdgTestTree final {
public:
    TXdgTestTree();
    ~TXdgTestTree();
    TXdgTestTree(const TXdgTestTree&) = delete;
    TXdgTestTree& operator=(const TXdgTestTree&) = delete;

    bool IsValid() const { return m_root.isValid(); }
    QString Root() const { return m_root.path(); }
    // The four base folders the environment names.
    QString ConfigHome() const { return Root() + "/config"; }
    QString ConfigDir() const { return Root() + "/etc-xdg"; }
    QString DataHome() const { return Root() + "/share"; }
    QString DataDir() const { return Root() + "/usr-share"; }
    // A folder put in front of PATH.
    QString BinDir() const { return Root() + "/bin"; }

    // Writes a file below the root (folders made as needed); false on failure.
    bool Write(const QString& relativePath, const QByteArray& content) const;
    // Writes the fake emulator at the path below the root, executable, writing
    // into output (and its start folder into output + ".pwd"). Returns its path.
    QString AddFakeEmulator(const QString& relativePath, const QString& output) const;
    // XDG_CURRENT_DESKTOP for this tree's life.
    void SetCurrentDesktop(const QByteArray& value);

private:
    void SetVariable(const char* name, const QByteArray& value);

    QTemporaryDir m_root;
    std::map<std::string, std::pair<bool, QByteArray>> m_saved; // name -> was set, value
};

// GIO reads the XDG folders once per process. A test that looks applications
// up calls this first: in the test program it runs the same test alone in a
// fresh child process (with the environment of this moment), checks that it
// passed and returns true, and the test returns; in that child it returns
// false and the test runs.
bool RanInFreshProcess();

// Waits (at most 20 seconds) for a file that another process writes; false
// when it did not appear.
bool WaitForFile(const QString& path);
// The lines of a text file (without their line ends).
QStringList ReadLines(const QString& path);
// A desktop entry text for an application with this Exec line and extra lines.
QByteArray DesktopEntry(const QString& exec, const QString& extraLines = QString());

} // namespace xdgtest
