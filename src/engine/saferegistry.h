#pragma once
// Settings storage. A key such as "Software\Quendra\Shelvio\Settings" names the
// organisation ("Quendra"), the application ("Shelvio") and a group path
// ("Settings"); it lives in QSettings' native store for that scope
// (~/.config/Quendra/Shelvio.conf for the current user, /etc/xdg/... for the
// system scope). Reads never throw; a missing value reads as absent.

#include <memory>
#include <optional>
#include <string>

class QSettings;

class TSafeRegistry final {
public:
    enum class Root { CurrentUser, LocalMachine };

    explicit TSafeRegistry(Root root = Root::CurrentUser);
    ~TSafeRegistry();
    TSafeRegistry(const TSafeRegistry&) = delete;
    TSafeRegistry& operator=(const TSafeRegistry&) = delete;

    // False when the key is malformed, or (readOnly / !canCreate) when it does not exist.
    bool openKey(const std::string& key, bool canCreate);
    bool openKeyReadOnly(const std::string& key);
    void closeKey();
    bool keyExists(const std::string& key);

    bool valueExists(const std::string& name) const;
    std::optional<std::string> readString(const std::string& name) const;
    std::optional<int> readInteger(const std::string& name) const;
    std::optional<bool> readBool(const std::string& name) const;

    // False when no key is open for writing or the store cannot be written.
    bool writeString(const std::string& name, const std::string& value);
    bool writeInteger(const std::string& name, int value);
    bool writeBool(const std::string& name, bool value);
    bool deleteValue(const std::string& name);

private:
    Root m_root;
    bool m_readOnly = true;
    std::unique_ptr<QSettings> m_settings;
    std::string m_group;
};

// Each returns the stored value when it exists and reads as that type, else the default.
bool ReadBoolDefault(TSafeRegistry& registry, const std::string& name, bool defaultValue);
std::string ReadStringDefault(TSafeRegistry& registry, const std::string& name,
                              const std::string& defaultValue);
int ReadIntegerDefault(TSafeRegistry& registry, const std::string& name, int defaultValue);
