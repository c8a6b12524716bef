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

// The settings object is a temporary that only works out a path: fileName() creates no file, so a
// test can ask for the path and then check that nothing exists there yet. Organisation and scope
// must match the key handed to TSafeRegistry, or the test would look at a different file from the
// one being written.
QString storeFile(const QString& application, QSettings::Scope scope = QSettings::UserScope) {
    return QSettings(QSettings::NativeFormat, scope, "Quendra", application).fileName();
}

// key("RoundTrip", "Settings\\Bars") gives Software\Quendra\RoundTrip\Settings\Bars. With an empty
// group no trailing backslash is added, and the key names the top level of the application's
// store.
std::string key(const std::string& application, const std::string& group = {}) {
    return "Software\\Quendra\\" + application + (group.empty() ? "" : "\\" + group);
}

// The table pins the form of a key: Software in either letter case shown, then an organisation and
// an application, then an optional group path. Slashes separate parts as backslashes do, and a
// backslash at either end is ignored. Two parts are too few, so Software\Quendra is refused.
TEST(SafeRegistryTest, OpensOnlyWellFormedKeys) {
    struct Case {
        std::string key;
        bool opens;
    };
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
        // Each case gets its own object, so a key opened by one case cannot still be open in the
        // next.
        TSafeRegistry registry;
        // Passing true permits a key that does not exist yet. A false result therefore comes from
        // the form of the key and not from an empty store.
        EXPECT_EQ(registry.openKey(c.key, true), c.opens);
    }
}

// Values go in through one registry object and come back through a second, so the check covers the
// store and not just what the first object holds in memory.
TEST(SafeRegistryTest, WritesAndReadsBackValues) {
    struct StringCase {
        std::string name;
        std::string value;
    };
    // Several strings would change meaning if stored raw in an INI file: a comma splits a list, a
    // leading @ starts a QSettings type tag, and quotes and semicolons are syntax. Latin1 holds
    // bytes that are not valid UTF-8, so a detour through a Unicode string that replaces bad bytes
    // would lose them.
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
    // Both ends of the int range are included, so a reader that parses the digits first and
    // applies the sign afterwards must still cope with INT_MIN, whose positive counterpart does
    // not fit an int.
    const IntegerCase integers[] = {
        {"Zero", 0}, {"Negative", -250}, {"Smallest", INT_MIN}, {"Largest", INT_MAX}};

    {
        // The inner scope ends the writer's life before the file is looked for, so everything must
        // have reached the store by then without a call to closeKey().
        TSafeRegistry registry;
        ASSERT_TRUE(registry.openKey(key("RoundTrip", "Settings\\Bars"), true));
        for (const StringCase& c : strings) {
            EXPECT_TRUE(registry.writeString(c.name, c.value)) << c.name;
        }
        for (const IntegerCase& c : integers) {
            EXPECT_TRUE(registry.writeInteger(c.name, c.value)) << c.name;
        }
        EXPECT_TRUE(registry.writeBool("On", true));
        EXPECT_TRUE(registry.writeBool("Off", false));
    }
    ASSERT_TRUE(QFileInfo::exists(storeFile("RoundTrip")));

    TSafeRegistry registry;
    ASSERT_TRUE(registry.openKeyReadOnly(key("RoundTrip", "Settings\\Bars")));
    for (const StringCase& c : strings) {
        SCOPED_TRACE(c.name);
        // An empty string must count as a stored value: Empty exists and reads back as "", which
        // differs from the nullopt of a missing value.
        EXPECT_TRUE(registry.valueExists(c.name));
        EXPECT_EQ(registry.readString(c.name), c.value);
    }
    for (const IntegerCase& c : integers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(registry.readInteger(c.name), c.value);
        // An integer can also be read as its decimal text, so -250 comes back as "-250".
        EXPECT_EQ(registry.readString(c.name), std::to_string(c.value));
    }
    EXPECT_EQ(registry.readBool("On"), true);
    EXPECT_EQ(registry.readBool("Off"), false);
    // Booleans are stored as the integers 1 and 0.
    EXPECT_EQ(registry.readInteger("On"), 1);
    EXPECT_EQ(registry.readInteger("Off"), 0);

    // The group path of the key is the QSettings group path.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "RoundTrip");
    // Reading with plain QSettings bypasses the class under test. If writing and reading shared
    // the same wrong path, the round trip above would still pass, but this would not.
    EXPECT_EQ(raw.value("Settings/Bars/Plain").toString(), "Jet Set Willy");
    EXPECT_EQ(raw.value("Settings/Bars/Negative").toInt(), -250);
}

TEST(SafeRegistryTest, ClosingTheKeyWritesTheFile) {
    const QString file = storeFile("Closing");
    // The file must be absent at the start, or finding it later would prove nothing about
    // closeKey().
    ASSERT_FALSE(QFileInfo::exists(file));
    TSafeRegistry registry;
    ASSERT_TRUE(registry.openKey(key("Closing", "Settings"), true));
    ASSERT_TRUE(registry.writeInteger("Width", 640));
    // The registry object stays alive to the end of the test, so the file contents checked next
    // cannot be the work of its destructor.
    registry.closeKey();

    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    EXPECT_TRUE(text.contains("[Settings]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Width=640")) << text.toStdString();
    // After closing, the object behaves as if no key had been opened: the value just stored is not
    // found through it and further writes are refused.
    EXPECT_FALSE(registry.valueExists("Width"));
    EXPECT_FALSE(registry.writeInteger("Width", 1));
}

TEST(SafeRegistryTest, ReadsOnlyValuesOfTheAskedType) {
    // Written by hand, as a user editing the file would: every value is text
    // until it is read as something.
    const QString file = storeFile("Types");
    // QFile::open creates a file but not the folders above it, so the organisation's folder has to
    // be made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    // The doubled backslash puts the four characters \xe9 into the file, and QSettings turns them
    // into the single byte E9 when it decodes the @ByteArray value.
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
    // Closing flushes the text to disk, so the registry opened next sees the whole file.
    stored.close();

    // A nullopt means that the read for that type must return nothing, which is not the same as an
    // empty string, 0 or false.
    struct Case {
        std::string name;
        std::optional<std::string> text;
        std::optional<int> number;
        std::optional<bool> flag;
    };
    // An integer needs the whole text to be decimal digits with an optional minus and to fit an
    // int: 4294967296 is too large, and "4 2" and "$10" do not parse. A flag takes true or FALSE
    // as words, or an integer where nonzero is true, so -7 gives true. QSettings splits the
    // unquoted "a, b" into a list, which has no single text, while the quoted one stays a string.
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
    ASSERT_TRUE(registry.openKeyReadOnly(key("Types", "Settings")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Existence does not depend on being readable: List exists although all three typed reads
        // return nothing for it.
        EXPECT_EQ(registry.valueExists(c.name), c.name != "Missing");
        EXPECT_EQ(registry.readString(c.name), c.text);
        EXPECT_EQ(registry.readInteger(c.name), c.number);
        EXPECT_EQ(registry.readBool(c.name), c.flag);
    }
}

TEST(SafeRegistryTest, ValueAndKeyNamesIgnoreLetterCase) {
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.openKey(key("Letters", "Settings\\Bars"), true));
        ASSERT_TRUE(registry.writeInteger("Width", 5));
        // The second write differs only in letter case and must replace the 5, not add a second
        // entry next to it.
        ASSERT_TRUE(registry.writeInteger("WIDTH", 6));
        EXPECT_EQ(registry.readInteger("width"), 6);
    }
    TSafeRegistry registry;
    // The group was stored as Settings/Bars, so this spelling opens only if the group path is
    // matched without regard to case.
    ASSERT_TRUE(registry.openKeyReadOnly(key("Letters", "SETTINGS\\bars")));
    EXPECT_EQ(registry.readInteger("wIdTh"), 6);

    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Quendra", "Letters");
    raw.beginGroup("Settings/Bars");
    // A single child shows that the two writes shared one entry, and that it kept the spelling of
    // the first write.
    EXPECT_EQ(raw.childKeys(), QStringList{"Width"});
}

TEST(SafeRegistryTest, KnowsWhichKeysExist) {
    {
        TSafeRegistry registry;
        // keyExists() takes a full key and needs no open one, and here it answers before anything
        // has been written for this application.
        EXPECT_FALSE(registry.keyExists(key("Existing")));
        ASSERT_TRUE(registry.openKey(key("Existing", "Settings\\Bars"), true));
        ASSERT_TRUE(registry.writeString("Dock", "top"));
    }
    struct Case {
        std::string key;
        bool exists;
    };
    // One value in Settings\Bars makes each level above it exist too. Bars on its own does not,
    // because the group path is matched from the top and not by its last part. A badly formed key
    // simply does not exist.
    const Case cases[] = {
        {key("Existing"), true},
        {key("Existing", "Settings"), true},
        {key("Existing", "Settings\\Bars"), true},
        {key("Existing", "settings\\BARS"), true},
        {key("Existing", "Settings\\Other"), false},
        {key("Existing", "Bars"), false},
        {key("NeverWritten"), false},
        {"Hardware\\Quendra\\Existing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TSafeRegistry registry;
        EXPECT_EQ(registry.keyExists(c.key), c.exists);
        // Without permission to create, both ways of opening succeed exactly when the key exists.
        // The same object is opened twice in a row with no closeKey() in between.
        EXPECT_EQ(registry.openKeyReadOnly(c.key), c.exists);
        EXPECT_EQ(registry.openKey(c.key, false), c.exists);
    }
}

TEST(SafeRegistryTest, OpeningWithoutWritingCreatesNothing) {
    {
        TSafeRegistry registry;
        // Opening with creation allowed succeeds, but it is the first write that brings the file
        // into being. Neither the open nor the lookup below may leave an empty file behind.
        ASSERT_TRUE(registry.openKey(key("Untouched", "Settings"), true));
        EXPECT_FALSE(registry.valueExists("Anything"));
    }
    EXPECT_FALSE(QFileInfo::exists(storeFile("Untouched")));
    TSafeRegistry registry;
    // A key that was opened but given no values does not count as existing afterwards.
    EXPECT_FALSE(registry.keyExists(key("Untouched", "Settings")));
}

TEST(SafeRegistryTest, ReadOnlyKeysRefuseChanges) {
    {
        TSafeRegistry registry;
        // With no group in the key, Name is stored at the top level of the application's store.
        ASSERT_TRUE(registry.openKey(key("ReadOnly"), true));
        ASSERT_TRUE(registry.writeString("Name", "kept"));
    }
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.openKeyReadOnly(key("ReadOnly")));
        // Writes and deletes report the refusal through their result, and the object goes on
        // reading the old value afterwards.
        EXPECT_FALSE(registry.writeString("Name", "changed"));
        EXPECT_FALSE(registry.writeInteger("Number", 1));
        EXPECT_FALSE(registry.writeBool("Flag", true));
        EXPECT_FALSE(registry.deleteValue("Name"));
        EXPECT_EQ(registry.readString("Name"), "kept");
    }
    // A new object reads the store afresh, which shows that the refused changes were not merely
    // hidden inside the previous one.
    TSafeRegistry registry;
    ASSERT_TRUE(registry.openKeyReadOnly(key("ReadOnly")));
    EXPECT_EQ(registry.readString("Name"), "kept");
    EXPECT_FALSE(registry.valueExists("Number"));
    EXPECT_FALSE(registry.valueExists("Flag"));
}

TEST(SafeRegistryTest, NoOpenKeyReadsNothingAndWritesNothing) {
    TSafeRegistry registry;
    EXPECT_FALSE(registry.valueExists("Name"));
    EXPECT_EQ(registry.readString("Name"), std::nullopt);
    EXPECT_EQ(registry.readInteger("Name"), std::nullopt);
    EXPECT_EQ(registry.readBool("Name"), std::nullopt);
    EXPECT_FALSE(registry.writeString("Name", "x"));
    EXPECT_FALSE(registry.deleteValue("Name"));
    // A failed open leaves no key open, even with creation allowed, so the write that follows is
    // refused as well.
    EXPECT_FALSE(registry.openKey("Not a key", true));
    EXPECT_FALSE(registry.writeString("Name", "x"));
}

TEST(SafeRegistryTest, DeletesValues) {
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.openKey(key("Deleting", "Settings"), true));
        ASSERT_TRUE(registry.writeString("Gone", "soon"));
        ASSERT_TRUE(registry.writeString("Stays", "here"));
    }
    {
        TSafeRegistry registry;
        // Passing false for creation still gives a key that can be changed, as long as it exists.
        ASSERT_TRUE(registry.openKey(key("Deleting", "Settings"), false));
        // deleteValue() reports whether it removed something. The name matches in another letter
        // case, and the second call returns false because the value is already gone.
        EXPECT_TRUE(registry.deleteValue("GONE"));
        EXPECT_FALSE(registry.deleteValue("Gone"));
        EXPECT_FALSE(registry.deleteValue("NeverThere"));
    }
    TSafeRegistry registry;
    ASSERT_TRUE(registry.openKeyReadOnly(key("Deleting", "Settings")));
    EXPECT_FALSE(registry.valueExists("Gone"));
    EXPECT_EQ(registry.readString("Stays"), "here");
}

TEST(SafeRegistryTest, LocalMachineIsASeparateStore) {
    {
        TSafeRegistry machine(TSafeRegistry::Root::LocalMachine);
        ASSERT_TRUE(machine.openKey(key("Scopes"), true));
        ASSERT_TRUE(machine.writeString("Emulator", "system"));
    }
    // The LocalMachine root maps to the system scope of QSettings, and a write there must not
    // create the user's file.
    EXPECT_TRUE(QFileInfo::exists(storeFile("Scopes", QSettings::SystemScope)));
    EXPECT_FALSE(QFileInfo::exists(storeFile("Scopes")));

    TSafeRegistry user;
    EXPECT_FALSE(user.openKeyReadOnly(key("Scopes")));
    // By default a user-scope QSettings also searches the system files for a missing value.
    // Emulator must stay invisible here, so the registry may not use that fallback.
    ASSERT_TRUE(user.openKey(key("Scopes"), true));
    EXPECT_FALSE(user.valueExists("Emulator"));

    TSafeRegistry machine(TSafeRegistry::Root::LocalMachine);
    ASSERT_TRUE(machine.openKeyReadOnly(key("Scopes")));
    EXPECT_EQ(machine.readString("Emulator"), "system");
}

TEST(SafeRegistryTest, UserValuesDoNotFallBackToOrganisationFile) {
    {
        // Without an application name QSettings writes the file shared by the whole organisation,
        // which settings of its applications also search by default.
        QSettings organisation(QSettings::NativeFormat, QSettings::UserScope, "Quendra");
        organisation.setValue("Settings/Shared", "organisation");
    }
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.openKey(key("Fallback", "Settings"), true));
        ASSERT_TRUE(registry.writeString("Own", "mine"));
    }
    TSafeRegistry registry;
    ASSERT_TRUE(registry.openKeyReadOnly(key("Fallback", "Settings")));
    EXPECT_EQ(registry.readString("Own"), "mine");
    // Shared sits in the same group as Own but in the organisation's file, so finding it here
    // would mean that the fallback is active.
    EXPECT_FALSE(registry.valueExists("Shared"));
}

TEST(SafeRegistryTest, UnwritableStoreRefusesWrites) {
    // A plain file where the organisation's folder belongs: nothing can be created
    // below it, whatever rights the test runs with.
    const QString file =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Blocked", "Store").fileName();
    const QString folder = QFileInfo(file).absolutePath();
    // Only the parent of the organisation's folder is made. The folder's own name must stay free,
    // because the blocking file takes it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    TSafeRegistry registry;
    // The open succeeds because it creates nothing on disk, so the trouble first shows in the
    // result of a write.
    ASSERT_TRUE(registry.openKey("Software\\Blocked\\Store\\Settings", true));
    EXPECT_FALSE(registry.writeString("Name", "value"));
    EXPECT_FALSE(registry.writeInteger("Number", 1));
    EXPECT_FALSE(registry.writeBool("Flag", true));
    registry.closeKey();
    // Closing must not bring the refused values back by a late attempt to write them.
    EXPECT_FALSE(QFileInfo::exists(file));
}

// ---- Defaults ----------------------------------------------------------------

TEST(SettingsDefaultTest, ReadsStoredValuesOrDefaults) {
    // This local string hides the key() helper for the rest of the test.
    const std::string key = "Software\\Quendra\\VelmoraDefaults\\Settings";
    {
        TSafeRegistry registry;
        ASSERT_TRUE(registry.openKey(key, true));
        ASSERT_TRUE(registry.writeBool("Visible", false));
        ASSERT_TRUE(registry.writeInteger("Width", -250));
        ASSERT_TRUE(registry.writeString("Font", "Courier New"));
        ASSERT_TRUE(registry.writeString("Broken", "not a number"));
    }
    TSafeRegistry registry;
    ASSERT_TRUE(registry.openKeyReadOnly(key));

    // The defaults are mostly the opposite of the stored value, so a helper that wrongly returned
    // its default would be caught: false is stored and true is offered.
    EXPECT_FALSE(ReadBoolDefault(registry, "Visible", true));
    EXPECT_TRUE(ReadBoolDefault(registry, "Missing", true));
    EXPECT_FALSE(ReadBoolDefault(registry, "Missing", false));
    // Text that does not parse as the wanted type is treated like a missing value and gives the
    // default.
    EXPECT_TRUE(ReadBoolDefault(registry, "Broken", true));
    // -250 is nonzero and reads as true, so the default of false is not used.
    EXPECT_TRUE(ReadBoolDefault(registry, "Width", false));

    EXPECT_EQ(ReadIntegerDefault(registry, "Width", 7), -250);
    EXPECT_EQ(ReadIntegerDefault(registry, "Missing", 7), 7);
    EXPECT_EQ(ReadIntegerDefault(registry, "Broken", 7), 7);
    EXPECT_EQ(ReadIntegerDefault(registry, "Font", 7), 7);

    EXPECT_EQ(ReadStringDefault(registry, "Font", "Arial"), "Courier New");
    EXPECT_EQ(ReadStringDefault(registry, "Missing", "Arial"), "Arial");
    // A stored integer has a text form, so the string helper returns that and not the default.
    EXPECT_EQ(ReadStringDefault(registry, "Width", "Arial"), "-250");
}

TEST(SettingsDefaultTest, KeyNotOpenGivesDefaults) {
    TSafeRegistry registry;
    // The failed open is the precondition here: the helpers must cope with a registry that has no
    // key open and hand back the given default.
    ASSERT_FALSE(registry.openKeyReadOnly("Software\\Quendra\\VelmoraNeverWritten\\Settings"));
    EXPECT_TRUE(ReadBoolDefault(registry, "Visible", true));
    EXPECT_EQ(ReadIntegerDefault(registry, "Width", 3), 3);
    EXPECT_EQ(ReadStringDefault(registry, "Font", "Arial"), "Arial");
}

} // namespace
