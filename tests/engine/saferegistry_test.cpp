// Settings keys over the QSettings store. The test entry point points both
// scopes at a temporary folder; each test uses its own application name.
#include "engine/saferegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

// Writes settings through TSafeRegistry and checks what arrives, by reading them with a fresh
// object, through QSettings directly, or by looking at the store file. Key() builds the key path
// and storeFile() finds the file for the same application name, so a test must give both the same
// name. Writers usually sit in a block of their own, which ends their life before a reader opens
// the key. An object needs an open key before it reads or writes anything. The last tests put the
// default-value helpers on top of such an object.
QString storeFile(const QString& application, QSettings::Scope scope = QSettings::UserScope) {
    return QSettings(QSettings::NativeFormat, scope, "Quendra", application).fileName();
}

// Without a group this is the application's own key. Key("RoundTrip", "Settings\\Bars") gives
// "Software\Quendra\RoundTrip\Settings\Bars".
std::string Key(const std::string& application, const std::string& group = {}) {
    return "Software\\Quendra\\" + application + (group.empty() ? "" : "\\" + group);
}

TEST(SafeRegistryTest, OpensOnlyWellFormedKeys) {
    struct Case {
        std::string key;
        bool opens;
    };
    // A key needs at least three parts, the first being "Software" in any letter case: store,
    // organisation and application. Either slash separates the parts, and one at the start or the
    // end is ignored.
    const Case cases[] = {
        {"Software\\Quendra\\KeyForms\\Settings", true},
        {"Software\\Quendra\\KeyForms", true},
        {"software\\Quendra\\KeyForms\\Settings\\Bars", true},
        {"\\Software\\Quendra\\KeyForms\\", true},
        {"Software/Quendra/KeyForms/Settings", true},
        {"Hardware\\Quendra\\KeyForms", false},
        {"Software\\Quendra", false},
        {"Software", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TSafeRegistry registry;
        // Passing true allows a key that holds nothing yet, so a refusal here can only come from
        // the form of the key.
        EXPECT_EQ(registry.OpenKey(c.key, true), c.opens);
    }
}

TEST(SafeRegistryTest, WritesAndReadsBackValues) {
    struct StringCase {
        std::string name;
        std::string value;
    };
    // Many of these values collide with the syntax of an INI file: a comma separates list entries,
    // a leading "@" marks an encoded type, ";" starts a comment and a backslash starts an escape.
    // The Latin1 bytes are not valid UTF-8, so they survive only if the store keeps raw bytes and
    // does not pass them through text decoding.
    const StringCase strings[] = {
        {"Plain", "Jet Set Willy"},     {"Empty", ""},
        {"Commas", "a, b, c"},          {"At", "@ByteArray(not really)"},
        {"Signs", "x = y ; # z \" q"},  {"Utf8", "Caf\xC3\xA9"},
        {"Latin1", "Caf\xE9 \xFF\xFE"}, {"Path", "/home/user/My Games/list.ldb"},
        {"Backslash", "C:\\Games\\"},
    };
    struct IntegerCase {
        std::string name;
        int value;
    };
    // The two ends of the int range show that nothing is narrowed or loses its sign on the way
    // through the text file.
    const IntegerCase integers[] = {
        {"Zero", 0}, {"Negative", -250}, {"Smallest", INT_MIN}, {"Largest", INT_MAX}};

    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Key("RoundTrip", "Settings\\Bars"), true));
        for (const StringCase& c : strings) {
            EXPECT_TRUE(registry.WriteString(c.name, c.value)) << c.name;
        }
        for (const IntegerCase& c : integers) {
            EXPECT_TRUE(registry.WriteInteger(c.name, c.value)) << c.name;
        }
        EXPECT_TRUE(registry.WriteBool("On", true));
        EXPECT_TRUE(registry.WriteBool("Off", false));
    }
    ASSERT_TRUE(QFileInfo::exists(storeFile("RoundTrip")));

    TSafeRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Key("RoundTrip", "Settings\\Bars")));
    for (const StringCase& c : strings) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(registry.ValueExists(c.name));
        // ReadString returns an optional, so the empty string must come back as a present value; a
        // missing one would not compare equal to it.
        EXPECT_EQ(registry.ReadString(c.name), c.value);
    }
    for (const IntegerCase& c : integers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(registry.ReadInteger(c.name), c.value);
        // An integer can also be read as text, in plain decimal form.
        EXPECT_EQ(registry.ReadString(c.name), std::to_string(c.value));
    }
    EXPECT_EQ(registry.ReadBool("On"), true);
    EXPECT_EQ(registry.ReadBool("Off"), false);
    // Booleans are stored as the integers 1 and 0.
    EXPECT_EQ(registry.ReadInteger("On"), 1);
    EXPECT_EQ(registry.ReadInteger("Off"), 0);

    // The group path of the key is the QSettings group path.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "RoundTrip");
    EXPECT_EQ(raw.value("Settings/Bars/Plain").toString(), "Jet Set Willy");
    EXPECT_EQ(raw.value("Settings/Bars/Negative").toInt(), -250);
}

TEST(SafeRegistryTest, ClosingTheKeyWritesTheFile) {
    const QString file = storeFile("Closing");
    // A file left from before could satisfy the text checks below without anything being written.
    ASSERT_FALSE(QFileInfo::exists(file));
    TSafeRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Key("Closing", "Settings"), true));
    ASSERT_TRUE(registry.WriteInteger("Width", 640));
    // The object stays alive, so the file must be written by CloseKey itself and not by the
    // destructor.
    registry.CloseKey();

    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    EXPECT_TRUE(text.contains("[Settings]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Width=640")) << text.toStdString();
    // Closing leaves the object without a key, so the value just stored is out of reach and
    // further writes are refused.
    EXPECT_FALSE(registry.ValueExists("Width"));
    EXPECT_FALSE(registry.WriteInteger("Width", 1));
}

TEST(SafeRegistryTest, ReadsOnlyValuesOfTheAskedType) {
    // Written by hand, as a user editing the file would: every value is text
    // until it is read as something.
    const QString file = storeFile("Types");
    // Opening a QFile for writing creates the file but not the folders above it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("[Settings]\n"
                 "Text=hello\n"
                 "Number=42\n"
                 "Negative=-7\n"
                 "Zero=0\n"
                 "Truth=true\n"
                 "Falsity=FALSE\n"
                 "Big=4294967296\n"
                 "Spaced=4 2\n"
                 "Hex=$10\n"
                 "List=a, b\n"
                 "Quoted=\"a, b\"\n"
                 "Bytes=@ByteArray(Caf\\xe9)\n");
    // Flushes the text to disk before the registry object reads the same file.
    stored.close();

    // What each read function should give for one line of the file; nullopt means that the text
    // cannot be read as that type.
    struct Case {
        std::string name;
        std::optional<std::string> text;
        std::optional<int> number;
        std::optional<bool> flag;
    };
    // A flag is read from true or false in any letter case, or from an integer, where anything but
    // 0 is true, so -7 gives true. Big is 4294967296, one more than 32 bits can hold, and gives
    // neither a number nor a flag. The unquoted "a, b" is a list to QSettings and not a string, so
    // no read function returns it, while the quoted form is plain text.
    const Case cases[] = {
        {"Text", "hello", std::nullopt, std::nullopt},
        {"Number", "42", 42, true},
        {"Negative", "-7", -7, true},
        {"Zero", "0", 0, false},
        {"Truth", "true", std::nullopt, true},
        {"Falsity", "FALSE", std::nullopt, false},
        {"Quoted", "a, b", std::nullopt, std::nullopt},
        {"Bytes", "Caf\xe9", std::nullopt, std::nullopt},
        {"Big", "4294967296", std::nullopt, std::nullopt},
        {"Spaced", "4 2", std::nullopt, std::nullopt},
        {"Hex", "$10", std::nullopt, std::nullopt},
        {"List", std::nullopt, std::nullopt, std::nullopt},
        {"Missing", std::nullopt, std::nullopt, std::nullopt},
    };
    TSafeRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Key("Types", "Settings")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Existence does not depend on type: List is there although every read of it gives
        // nothing.
        EXPECT_EQ(registry.ValueExists(c.name), c.name != "Missing");
        EXPECT_EQ(registry.ReadString(c.name), c.text);
        EXPECT_EQ(registry.ReadInteger(c.name), c.number);
        EXPECT_EQ(registry.ReadBool(c.name), c.flag);
    }
}

TEST(SafeRegistryTest, ValueAndKeyNamesIgnoreLetterCase) {
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Key("Letters", "Settings\\Bars"), true));
        ASSERT_TRUE(registry.WriteInteger("Width", 5));
        // Finds the existing entry under its other spelling and overwrites it. The first spelling
        // is kept, as the raw look at the group shows at the end.
        ASSERT_TRUE(registry.WriteInteger("WIDTH", 6));
        EXPECT_EQ(registry.ReadInteger("width"), 6);
    }
    TSafeRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Key("Letters", "SETTINGS\\bars")));
    EXPECT_EQ(registry.ReadInteger("wIdTh"), 6);

    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Letters");
    raw.beginGroup("Settings/Bars");
    EXPECT_EQ(raw.childKeys(), QStringList{"Width"});
}

TEST(SafeRegistryTest, KnowsWhichKeysExist) {
    {
        TSafeRegistry registry;
        // KeyExists takes a full key and needs no key opened first.
        EXPECT_FALSE(registry.KeyExists(Key("Existing")));
        ASSERT_TRUE(registry.OpenKey(Key("Existing", "Settings\\Bars"), true));
        ASSERT_TRUE(registry.WriteString("Dock", "top"));
    }
    struct Case {
        std::string key;
        bool exists;
    };
    // "Settings" holds no value of its own but exists through its subgroup Bars. "Bars" alone does
    // not exist, because a group is found only by its full path from the application down.
    const Case cases[] = {
        {Key("Existing"), true},
        {Key("Existing", "Settings"), true},
        {Key("Existing", "Settings\\Bars"), true},
        {Key("Existing", "settings\\BARS"), true},
        {Key("Existing", "Settings\\Other"), false},
        {Key("Existing", "Bars"), false},
        {Key("NeverWritten"), false},
        {"Hardware\\Quendra\\Existing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TSafeRegistry registry;
        EXPECT_EQ(registry.KeyExists(c.key), c.exists);
        EXPECT_EQ(registry.OpenKeyReadOnly(c.key), c.exists);
        // With false as its second argument OpenKey creates nothing, so it succeeds for exactly
        // the keys that exist.
        EXPECT_EQ(registry.OpenKey(c.key, false), c.exists);
    }
}

TEST(SafeRegistryTest, OpeningWithoutWritingCreatesNothing) {
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Key("Untouched", "Settings"), true));
        EXPECT_FALSE(registry.ValueExists("Anything"));
    }
    // A key opened for creation leaves no trace until a value is written: neither a file nor an
    // existing key.
    EXPECT_FALSE(QFileInfo::exists(storeFile("Untouched")));
    TSafeRegistry registry;
    EXPECT_FALSE(registry.KeyExists(Key("Untouched", "Settings")));
}

TEST(SafeRegistryTest, ReadOnlyKeysRefuseChanges) {
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Key("ReadOnly"), true));
        ASSERT_TRUE(registry.WriteString("Name", "kept"));
    }
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.OpenKeyReadOnly(Key("ReadOnly")));
        EXPECT_FALSE(registry.WriteString("Name", "changed"));
        EXPECT_FALSE(registry.WriteInteger("Number", 1));
        EXPECT_FALSE(registry.WriteBool("Flag", true));
        EXPECT_FALSE(registry.DeleteValue("Name"));
        // The refused changes must not show up in this object either; the fresh one below checks
        // the same for the file.
        EXPECT_EQ(registry.ReadString("Name"), "kept");
    }
    TSafeRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Key("ReadOnly")));
    EXPECT_EQ(registry.ReadString("Name"), "kept");
    EXPECT_FALSE(registry.ValueExists("Number"));
    EXPECT_FALSE(registry.ValueExists("Flag"));
}

TEST(SafeRegistryTest, NoOpenKeyReadsNothingAndWritesNothing) {
    TSafeRegistry registry;
    EXPECT_FALSE(registry.ValueExists("Name"));
    EXPECT_EQ(registry.ReadString("Name"), std::nullopt);
    EXPECT_EQ(registry.ReadInteger("Name"), std::nullopt);
    EXPECT_EQ(registry.ReadBool("Name"), std::nullopt);
    EXPECT_FALSE(registry.WriteString("Name", "x"));
    EXPECT_FALSE(registry.DeleteValue("Name"));
    // A failed open leaves the object as it was, without a key, so the write after it is still
    // refused.
    EXPECT_FALSE(registry.OpenKey("Not a key", true));
    EXPECT_FALSE(registry.WriteString("Name", "x"));
}

TEST(SafeRegistryTest, DeletesValues) {
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Key("Deleting", "Settings"), true));
        ASSERT_TRUE(registry.WriteString("Gone", "soon"));
        ASSERT_TRUE(registry.WriteString("Stays", "here"));
    }
    {
        TSafeRegistry registry;
        // An existing key opened with false can still be changed. The argument only decides about
        // creating it, unlike OpenKeyReadOnly.
        ASSERT_TRUE(registry.OpenKey(Key("Deleting", "Settings"), false));
        EXPECT_TRUE(registry.DeleteValue("GONE"));
        // The same value under another spelling is already gone. Deleting something that is not
        // there reports false.
        EXPECT_FALSE(registry.DeleteValue("Gone"));
        EXPECT_FALSE(registry.DeleteValue("NeverThere"));
    }
    TSafeRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Key("Deleting", "Settings")));
    EXPECT_FALSE(registry.ValueExists("Gone"));
    EXPECT_EQ(registry.ReadString("Stays"), "here");
}

TEST(SafeRegistryTest, LocalMachineIsASeparateStore) {
    {
        // This root maps to the system scope of QSettings, whose file is separate from the user's.
        TSafeRegistry machine(TSafeRegistry::Root::LocalMachine);
        ASSERT_TRUE(machine.OpenKey(Key("Scopes"), true));
        ASSERT_TRUE(machine.WriteString("Emulator", "system"));
    }
    EXPECT_TRUE(QFileInfo::exists(storeFile("Scopes", QSettings::SystemScope)));
    EXPECT_FALSE(QFileInfo::exists(storeFile("Scopes")));

    TSafeRegistry user;
    // The key exists only in the system store, so it cannot be opened here without being created.
    EXPECT_FALSE(user.OpenKeyReadOnly(Key("Scopes")));
    ASSERT_TRUE(user.OpenKey(Key("Scopes"), true));
    // By default QSettings in user scope falls back to the system files for missing values. Here
    // the two stores must stay apart.
    EXPECT_FALSE(user.ValueExists("Emulator"));

    TSafeRegistry machine(TSafeRegistry::Root::LocalMachine);
    ASSERT_TRUE(machine.OpenKeyReadOnly(Key("Scopes")));
    EXPECT_EQ(machine.ReadString("Emulator"), "system");
}

TEST(SafeRegistryTest, UserValuesDoNotFallBackToOrganisationFile) {
    {
        // Without an application name QSettings writes the file shared by the whole organisation,
        // which by default also answers for values missing from an application's own file.
        QSettings organisation(QSettings::NativeFormat, QSettings::UserScope, "Quendra");
        organisation.setValue("Settings/Shared", "organisation");
    }
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Key("Fallback", "Settings"), true));
        ASSERT_TRUE(registry.WriteString("Own", "mine"));
    }
    TSafeRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Key("Fallback", "Settings")));
    EXPECT_EQ(registry.ReadString("Own"), "mine");
    EXPECT_FALSE(registry.ValueExists("Shared"));
}

TEST(SafeRegistryTest, UnwritableStoreRefusesWrites) {
    // A plain file where the organisation's folder belongs: nothing can be created
    // below it, whatever rights the test runs with.
    const QString file =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Blocked", "Store").fileName();
    const QString folder = QFileInfo(file).absolutePath();
    // Creates only the parent, because the folder's own name has to stay free for the plain file
    // that blocks it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    TSafeRegistry registry;
    // Opening succeeds because it touches no file. The failure must be reported by the writes, so
    // a caller learns of it there and not on opening.
    ASSERT_TRUE(registry.OpenKey("Software\\Blocked\\Store\\Settings", true));
    EXPECT_FALSE(registry.WriteString("Name", "value"));
    EXPECT_FALSE(registry.WriteInteger("Number", 1));
    EXPECT_FALSE(registry.WriteBool("Flag", true));
    registry.CloseKey();
    EXPECT_FALSE(QFileInfo::exists(file));
}

// ---- Defaults ----------------------------------------------------------------

TEST(SettingsDefaultTest, ReadsStoredValuesOrDefaults) {
    const std::string key = "Software\\Quendra\\VelmoraDefaults\\Settings";
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.OpenKey(key, true));
        ASSERT_TRUE(registry.WriteBool("Visible", false));
        ASSERT_TRUE(registry.WriteInteger("Width", -250));
        ASSERT_TRUE(registry.WriteString("Font", "Courier New"));
        ASSERT_TRUE(registry.WriteString("Broken", "not a number"));
    }
    TSafeRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));

    EXPECT_FALSE(ReadBoolDefault(registry, "Visible", true));
    EXPECT_TRUE(ReadBoolDefault(registry, "Missing", true));
    EXPECT_FALSE(ReadBoolDefault(registry, "Missing", false));
    // A value that is present but does not read as the asked type gives the default, just like a
    // missing one.
    EXPECT_TRUE(ReadBoolDefault(registry, "Broken", true));
    // Width is -250, and any integer other than 0 counts as true, so the default of false is not
    // used.
    EXPECT_TRUE(ReadBoolDefault(registry, "Width", false));

    EXPECT_EQ(ReadIntegerDefault(registry, "Width", 7), -250);
    EXPECT_EQ(ReadIntegerDefault(registry, "Missing", 7), 7);
    EXPECT_EQ(ReadIntegerDefault(registry, "Broken", 7), 7);
    EXPECT_EQ(ReadIntegerDefault(registry, "Font", 7), 7);

    EXPECT_EQ(ReadStringDefault(registry, "Font", "Arial"), "Courier New");
    EXPECT_EQ(ReadStringDefault(registry, "Missing", "Arial"), "Arial");
    // A stored number is valid text, so it is returned as "-250" and the default is ignored.
    EXPECT_EQ(ReadStringDefault(registry, "Width", "Arial"), "-250");
}

TEST(SettingsDefaultTest, KeyNotOpenGivesDefaults) {
    TSafeRegistry registry;
    // The helpers work on an object whose open failed, so a caller on a first start can ask for
    // its settings without checking the result.
    ASSERT_FALSE(registry.OpenKeyReadOnly("Software\\Quendra\\VelmoraNeverWritten\\Settings"));
    EXPECT_TRUE(ReadBoolDefault(registry, "Visible", true));
    EXPECT_EQ(ReadIntegerDefault(registry, "Width", 3), 3);
    EXPECT_EQ(ReadStringDefault(registry, "Font", "Arial"), "Arial");
}

} // namespace
