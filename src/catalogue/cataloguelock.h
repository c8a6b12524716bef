#pragma once
// Two programs changing one catalogue: what a reader remembers of the file it
// read, and the advisory lock that makes changing commands take turns.
//
// The lock is an flock() on the catalogue file itself, not on a lock file
// beside it: nothing is left behind, and a folder the user can read but not
// write still works. Because a save puts a new file in the catalogue's place
// (a rename), a waiting process may be given the lock of a file that is gone
// by then; so after locking it checks that the name still leads to the file it
// locked, and locks the new one otherwise.

#include <string>

// What identifies one version of a file: its device and inode (a save makes a
// new file), size and modification time.
struct FileIdentity {
    bool exists = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedNanoseconds = 0;

    bool operator==(const FileIdentity& other) const = default;
    // The identity of the file path names now (exists false when it names none).
    static FileIdentity of(const std::string& path);
};

class CatalogueLock final {
public:
    CatalogueLock() = default;
    ~CatalogueLock() { release(); }
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    // Locks the file path names, waiting for another holder up to
    // timeoutMilliseconds (negative: as long as it takes). True when locked,
    // and when there is no file yet to lock; false with error on a timeout or
    // a file that cannot be opened.
    bool acquire(const std::string& path, int timeoutMilliseconds, std::string& error);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
