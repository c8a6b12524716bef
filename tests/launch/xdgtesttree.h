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

class XdgTestTree final {
public:
    XdgTestTree();
    ~XdgTestTree();
    XdgTestTree(const XdgTestTree&) = delete;
    XdgTestTree& operator=(const XdgTestTree&) = delete;

    bool isValid() const { return m_root.isValid(); }
    QString root() const { return m_root.path(); }
    // The four base folders the environment names.
    QString configHome() const { return root() + "/config"; }
    QString configDir() const { return root() + "/etc-xdg"; }
    QString dataHome() const { return root() + "/share"; }
    QString dataDir() const { return root() + "/usr-share"; }
    // A folder put in front of PATH.
    QString binDir() const { return root() + "/bin"; }

    // Writes a file below the root (folders made as needed); false on failure.
    bool write(const QString& relativePath, const QByteArray& content) const;
    // Writes the fake emulator at the path below the root, executable, writing
    // into output (and its start folder into output + ".pwd"). Returns its path.
    QString addFakeEmulator(const QString& relativePath, const QString& output) const;
    // XDG_CURRENT_DESKTOP for this tree's life.
    void setCurrentDesktop(const QByteArray& value);

private:
    void setVariable(const char* name, const QByteArray& value);

    QTemporaryDir m_root;
    std::map<std::string, std::pair<bool, QByteArray>> m_saved; // name -> was set, value
};

// GIO reads the XDG folders once per process. A test that looks applications
// up calls this first: in the test program it runs the same test alone in a
// fresh child process (with the environment of this moment), checks that it
// passed and returns true, and the test returns; in that child it returns
// false and the test runs.
bool ranInFreshProcess();

// Waits (at most 20 seconds) for a file that another process writes; false
// when it did not appear.
bool waitForFile(const QString& path);
// The lines of a text file (without their line ends).
QStringList readLines(const QString& path);
// A desktop entry text for an application with this Exec line and extra lines.
QByteArray desktopEntry(const QString& exec, const QString& extraLines = QString());

} // namespace xdgtest
