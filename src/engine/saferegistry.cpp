/*
 * Keeps one settings key open at a time, as a QSettings object standing in the key's group, and
 * reads, writes and deletes that key's values. openKey parses the key, opens the store of its
 * organisation and application and enters the groups; the value methods then work on m_settings
 * and report absent or false while it is null. enterGroups and storedName match group and value
 * names without regard to ASCII case. closeKey syncs what was written; the destructor runs it, and
 * so does openKey before it opens another key.
 */
#include "engine/saferegistry.h"

#include "engine/asciitext.h"
#include "engine/fieldlist.h"
#include "engine/textcodec.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <climits>

namespace {

// No groups means the key is the application's own top level.
struct KeyPath {
    QString organization;
    QString application;
    QStringList groups;
};

// "Software\Organisation\Application\Group\Sub-group"; "/" is accepted as well.
std::optional<KeyPath> parseKey(const std::string& key) {
    // Empty parts are dropped, so doubled, leading and trailing separators do not matter:
    // "\Software\\Quendra/Shelvio\Settings\" gives Software, Quendra, Shelvio and Settings, the
    // last being the only group.
    StringList parts;
    std::string part;
    for (const char c : key) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) {
                parts.push_back(std::move(part));
                part.clear();
            }
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) {
        parts.push_back(std::move(part));
    }
    // Organisation and application are both required, as together they choose the store.
    if (parts.size() < 3 || !sameTextAscii(parts[0], "Software")) {
        return std::nullopt;
    }
    KeyPath path;
    path.organization = utf8String(parts[1]);
    path.application = utf8String(parts[2]);
    for (std::size_t i = 3; i < parts.size(); ++i) {
        path.groups.append(utf8String(parts[i]));
    }
    return path;
}

std::unique_ptr<QSettings> openStore(TSafeRegistry::Root root, const KeyPath& path) {
    const QSettings::Scope scope =
        root == TSafeRegistry::Root::CurrentUser ? QSettings::UserScope : QSettings::SystemScope;
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, scope, path.organization,
                                                path.application);
    // A key holds only its own values: no reading through to the system scope or
    // to the organisation's common file.
    settings->setFallbacksEnabled(false);
    return settings;
}

// Enters the key's group, matching each level case-insensitively against the
// groups already stored (as registry keys are); true when the key exists.
bool enterGroups(QSettings& settings, const QStringList& groups) {
    bool exists = true;
    for (const QString& group : groups) {
        QString chosen = group;
        // Once one level is missing, nothing below it can exist, so the remaining groups are
        // entered as the caller spelled them. An exact match is preferred to one that differs in
        // case.
        if (exists) {
            const QStringList children = settings.childGroups();
            if (!children.contains(group)) {
                exists = false;
                const std::string wanted = utf8Bytes(group);
                for (const QString& child : children) {
                    if (sameTextAscii(utf8Bytes(child), wanted)) {
                        chosen = child;
                        exists = true;
                        break;
                    }
                }
            }
        }
        // Entered even when missing: this stores nothing by itself, but a later write then lands
        // in the new group.
        settings.beginGroup(chosen);
    }
    // With no groups the loop has tested nothing, so the store itself is asked: its file must
    // exist or it must hold some value or group.
    if (groups.isEmpty()) {
        return QFileInfo::exists(settings.fileName()) || !settings.childKeys().isEmpty() ||
               !settings.childGroups().isEmpty();
    }
    return exists;
}

// Optional sign and decimal digits, nothing else, within 32 bits.
std::optional<int> parseWholeInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    // Testing after each digit also keeps magnitude far from overflowing, however long the text
    // is.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// Floating-point values are in neither this group nor the text group, so the readers treat them as
// absent.
bool isIntegerType(int typeId) {
    return typeId == QMetaType::Int || typeId == QMetaType::UInt || typeId == QMetaType::LongLong ||
           typeId == QMetaType::ULongLong;
}

bool isTextType(int typeId) {
    return typeId == QMetaType::QString || typeId == QMetaType::QByteArray;
}

// A byte array is handed back byte for byte, since decoding it to a QString would lose bytes that
// are not valid UTF-8. It is the counterpart of textVariant.
std::string variantText(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) {
        return value.toByteArray().toStdString();
    }
    return utf8Bytes(value.toString());
}

// Texts that are valid UTF-8 are stored as texts; any other bytes as a byte
// array, so that a path in a foreign encoding comes back unchanged.
QVariant textVariant(const std::string& text) {
    // Invalid bytes decode to replacement characters, so encoding them again gives a different
    // text and the comparison fails.
    const QString decoded = utf8String(text);
    if (utf8Bytes(decoded) == text) {
        return decoded;
    }
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TSafeRegistry::TSafeRegistry(Root root) : m_root(root) {}

TSafeRegistry::~TSafeRegistry() {
    closeKey();
}

// The key open before is closed first, and stays closed when the new one cannot be opened.
bool TSafeRegistry::openKey(const std::string& key, bool canCreate) {
    closeKey();
    const std::optional<KeyPath> path = parseKey(key);
    if (!path) {
        return false;
    }
    std::unique_ptr<QSettings> settings = openStore(m_root, *path);
    // enterGroups must stay the first operand: it also moves settings into the group, which is
    // needed when canCreate is true as well.
    if (!enterGroups(*settings, path->groups) && !canCreate) {
        return false;
    }
    m_group = utf8Bytes(settings->group());
    m_settings = std::move(settings);
    m_readOnly = false;
    return true;
}

// openKey leaves the key writable, so the flag is set after it; from then on the write methods
// refuse and closeKey does not sync.
bool TSafeRegistry::openKeyReadOnly(const std::string& key) {
    if (!openKey(key, false)) {
        return false;
    }
    m_readOnly = true;
    return true;
}

void TSafeRegistry::closeKey() {
    if (m_settings && !m_readOnly) {
        m_settings->sync();
    }
    m_settings.reset();
    m_group.clear();
    m_readOnly = true;
}

bool TSafeRegistry::keyExists(const std::string& key) {
    const std::optional<KeyPath> path = parseKey(key);
    if (!path) {
        return false;
    }
    // A separate QSettings object is used, so the key currently open and its group are left alone.
    const std::unique_ptr<QSettings> settings = openStore(m_root, *path);
    return enterGroups(*settings, path->groups);
}

namespace {

// The stored spelling of a value name: the name itself, else the first stored
// name equal to it with ASCII letters folded (value names are case-insensitive).
QString storedName(const QSettings& settings, const std::string& name) {
    const QString wanted = utf8String(name);
    // QSettings takes a slash as a step into a subgroup, which would reach values outside this
    // key. An empty result means "not found" to the callers, which is unambiguous because an empty
    // name is refused here too.
    if (wanted.isEmpty() || wanted.contains(QLatin1Char('/')) ||
        wanted.contains(QLatin1Char('\\'))) {
        return {};
    }
    if (settings.contains(wanted)) {
        return wanted;
    }
    const QStringList keys = settings.childKeys();
    for (const QString& stored : keys) {
        if (sameTextAscii(utf8Bytes(stored), name)) {
            return stored;
        }
    }
    return {};
}

} // namespace

bool TSafeRegistry::valueExists(const std::string& name) const {
    return m_settings && !storedName(*m_settings, name).isEmpty();
}

std::optional<std::string> TSafeRegistry::readString(const std::string& name) const {
    if (!m_settings) {
        return std::nullopt;
    }
    const QString stored = storedName(*m_settings, name);
    if (stored.isEmpty()) {
        return std::nullopt;
    }
    const QVariant value = m_settings->value(stored);
    const int type = value.typeId();
    // Numbers and booleans are readable as text as well: a stored integer 5 gives "5".
    if (isTextType(type) || isIntegerType(type) || type == QMetaType::Bool) {
        return variantText(value);
    }
    return std::nullopt;
}

std::optional<int> TSafeRegistry::readInteger(const std::string& name) const {
    if (!m_settings) {
        return std::nullopt;
    }
    const QString stored = storedName(*m_settings, name);
    if (stored.isEmpty()) {
        return std::nullopt;
    }
    const QVariant value = m_settings->value(stored);
    const int type = value.typeId();
    // An integer set in this process may still have its number type, while one loaded from a text
    // settings file comes back as text; both forms are read.
    if (isIntegerType(type)) {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        // A stored 3000000000 reads as absent instead of being cut down to 32 bits.
        if (ok && number >= INT_MIN && number <= INT_MAX) {
            return static_cast<int>(number);
        }
        return std::nullopt;
    }
    if (isTextType(type)) {
        return parseWholeInteger(variantText(value));
    }
    return std::nullopt;
}

std::optional<bool> TSafeRegistry::readBool(const std::string& name) const {
    if (!m_settings) {
        return std::nullopt;
    }
    const QString stored = storedName(*m_settings, name);
    if (stored.isEmpty()) {
        return std::nullopt;
    }
    const QVariant value = m_settings->value(stored);
    const int type = value.typeId();
    if (type == QMetaType::Bool) {
        return value.toBool();
    }
    if (isIntegerType(type)) {
        return value.toLongLong() != 0;
    }
    if (isTextType(type)) {
        const std::string text = variantText(value);
        // Numbers are tried before words: "0" is false, "1" and "-2" are true, "TRUE" is true, and
        // "yes" reads as absent.
        if (const std::optional<int> number = parseWholeInteger(text)) {
            return *number != 0;
        }
        if (sameTextAscii(text, "true")) {
            return true;
        }
        if (sameTextAscii(text, "false")) {
            return false;
        }
    }
    return std::nullopt;
}

namespace {

// The null test comes first because the later ones use the object. An access or format error that
// QSettings has recorded also stops writing.
bool canWrite(QSettings* settings, bool readOnly) {
    return settings != nullptr && !readOnly && settings->status() == QSettings::NoError &&
           settings->isWritable();
}

// A value that exists under another letter case is overwritten, not doubled.
QString nameForWriting(const QSettings& settings, const std::string& name) {
    const QString stored = storedName(settings, name);
    return stored.isEmpty() ? utf8String(name) : stored;
}

// Refuses the separators storedName refuses, so no value is written under a name that could not be
// found again.
bool isWritableName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos;
}

} // namespace

// True means that QSettings has taken the value; the sync in closeKey carries it to the disk.
bool TSafeRegistry::writeString(const std::string& name, const std::string& value) {
    if (!canWrite(m_settings.get(), m_readOnly) || !isWritableName(name)) {
        return false;
    }
    m_settings->setValue(nameForWriting(*m_settings, name), textVariant(value));
    return true;
}

bool TSafeRegistry::writeInteger(const std::string& name, int value) {
    if (!canWrite(m_settings.get(), m_readOnly) || !isWritableName(name)) {
        return false;
    }
    m_settings->setValue(nameForWriting(*m_settings, name), value);
    return true;
}

// Stored as 1 or 0, which readBool turns back by testing for nonzero and readInteger can read too.
bool TSafeRegistry::writeBool(const std::string& name, bool value) {
    return writeInteger(name, value ? 1 : 0);
}

bool TSafeRegistry::deleteValue(const std::string& name) {
    if (!canWrite(m_settings.get(), m_readOnly)) {
        return false;
    }
    const QString stored = storedName(*m_settings, name);
    // This test must stay before remove: QSettings::remove with an empty name deletes everything
    // in the current group. A value that does not exist therefore gives false and changes nothing.
    if (stored.isEmpty()) {
        return false;
    }
    m_settings->remove(stored);
    return true;
}

// The default also comes back when no key is open, so a caller may read on after a failed openKey.
bool ReadBoolDefault(TSafeRegistry& registry, const std::string& name, bool defaultValue) {
    return registry.readBool(name).value_or(defaultValue);
}

// A stored empty text counts as a value and is returned instead of the default.
std::string ReadStringDefault(TSafeRegistry& registry, const std::string& name,
                              const std::string& defaultValue) {
    return registry.readString(name).value_or(defaultValue);
}

// With a default of 10, a stored "7" gives 7, while "7 px" or a number beyond 32 bits gives 10.
int ReadIntegerDefault(TSafeRegistry& registry, const std::string& name, int defaultValue) {
    return registry.readInteger(name).value_or(defaultValue);
}
