/*
 * Fills a catalogue with made-up games and folders, either in bulk from a seed or from a fixed
 * demo list, and can write a table out as tab-separated text. Both generators follow the same
 * path: size the two tables with prepare, look the columns up by name, set the cells of rows
 * counted from 1, then call Finish. In the bulk generator one Random is handed by reference
 * through all the helpers, so the order of the draws shapes the result, and an added or moved draw
 * changes the data that follows it. Games point to folders by number, and that number is the ID
 * written into the folders table. The text writer is separate and only reads the table it is
 * given.
 */
#include "catalogue_generator.h"

#include "catalogue/catalogue.h"
#include "engine/databasegrid.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// ---- Randomness ----------------------------------------------------------------

// splitmix64: small, fast and the same on every platform and library.
class Random final {
public:
    // The seed is the whole starting state, so equal seeds give equal sequences. Any value will
    // do, zero included, because next() moves the state before mixing it.
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    // Steps the state by an odd constant and scrambles a copy of it. The additions and
    // multiplications are meant to wrap, which is well defined for unsigned 64-bit numbers; the
    // shifts carry high bits down into the low ones.
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1.
    int below(int n) {
        // Scales the upper 32 bits of a draw to the range instead of taking a remainder. If those
        // bits are 0x80000000, half of their range, then n = 100 gives 50. The result stays below
        // n for a positive n, and one draw is used whatever n is.
        return static_cast<int>(((next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
    }
    // Both ends are included: between(1, 7) is 1 + below(7), so 1 to 7. The high end must not be
    // below the low one.
    int between(int low, int high) { return low + below(high - low + 1); }
    // 0 never succeeds and 100 always does, but a draw is used up in both cases, so changing a
    // percentage doesn't by itself shift the draws after it.
    bool percentChance(int percent) { return below(100) < percent; }

    // The length comes from the array's type, so this takes real arrays and not pointers. It
    // returns a reference into the list, and each entry is about equally likely.
    template <typename T, std::size_t N> const T& pick(const T (&items)[N]) {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

private:
    // A copy of a Random would replay the same values from here on, which is why the helpers take
    // it by reference.
    std::uint64_t m_state;
};

// Weights are relative and needn't add up to 100: those of kYears add up to 106. An entry with
// empty text stands for leaving the cell blank.
struct Weighted {
    const char* text;
    int weight;
};

// Uses a single draw, whatever the length of the list.
template <std::size_t N> const char* pickWeighted(Random& random, const Weighted (&items)[N]) {
    int total = 0;
    for (const Weighted& item : items)
        total += item.weight;
    int roll = random.below(total);
    for (const Weighted& item : items) {
        // Walks the list, taking off each weight passed. In kFlags a roll of 73 isn't below 70,
        // becomes 3, and 3 is below 8, so "V" is chosen. A roll of 78 becomes 8, which isn't below
        // 8, then 0, which selects "I".
        if (roll < item.weight)
            return item.text;
        roll -= item.weight;
    }
    // With weights that aren't negative, a roll below the total stops inside the loop. This return
    // only gives the function a value on every path.
    return items[N - 1].text;
}

// ---- Word lists ------------------------------------------------------------------

const char* const kLeadWords[] = {
    "Manic",  "Jet",    "Chaos",    "Sabre",   "Knight", "Atic",   "Lunar",  "Skool",
    "Nether", "Cosmic", "Deadly",   "Crystal", "Frozen", "Hyper",  "Turbo",  "Mega",
    "Super",  "Star",   "Galactic", "Mystic",  "Savage", "Ninja",  "Shadow", "Thunder",
    "Iron",   "Pac",    "Dizzy",    "Ant",     "Night",  "Dark",   "Red",    "Zombie",
    "Space",  "Laser",  "Rocket",   "Robo",    "Cyber",  "Alien",  "Magic",  "Dragon",
    "Pirate", "Jungle", "Arctic",   "Desert",  "Time",   "Astro",  "Booty",  "Sorcery",
    "Glider", "Moon",   "Tank",     "Hover",   "Quasar", "Xeno",   "Wizard", "Fairlight",
    "Jetset", "Bubble", "Cobra",    "Storm",   "Metal",  "Killer", "Gilded", "Haunted",
};

// Some words, such as "Chaos", "Dizzy" and "Knight", are also lead words, so a title like "Chaos
// Chaos" can occur. Titles aren't unique, and nothing here relies on them being so.
const char* const kMainWords[] = {
    "Miner",  "Willy",   "Lore",     "Attack",    "Wulf",     "Daze",   "Quest",   "Lair",
    "Castle", "Tower",   "Empire",   "Warrior",   "Raider",   "Zone",   "Force",   "Run",
    "Escape", "Mission", "Island",   "Dungeon",   "Saga",     "Hunter", "Legend",  "Kingdom",
    "Patrol", "Blaster", "Racer",    "Fighter",   "Jetman",   "Pac",    "Dizzy",   "Chaos",
    "Gold",   "Tomb",    "Caverns",  "Station",   "Commando", "Rescue", "Panic",   "Fever",
    "Frenzy", "Trek",    "Wars",     "Challenge", "Heist",    "Knight", "Lords",   "Wizard",
    "Crypt",  "Maze",    "Munch",    "Egg",       "Capers",   "Antics", "Jetpac",  "Skool",
    "Moves",  "Ranger",  "Invaders", "Defender",  "Runner",   "Rally",  "Factory", "Planet",
};

const char* const kPlaces[] = {
    "Midnight", "Doom",   "Chaos", "Xanadu", "Orion", "Atlantis", "Kazar",  "Zorg",
    "Gargoyle", "Avalon", "Fire",  "Kong",   "Ice",   "Tirnog",   "Sorrow", "Karn",
};

const char* const kHeroes[] = {"Willy",  "Horace", "Dizzy", "Monty", "Wally",    "Harry",
                               "Roland", "Sam",    "Jack",  "Zub",   "Sabreman", "Gregory"};

// Used both at the end of new titles and, after a dash, for the names of some re-releases.
const char* const kSuffixes[] = {
    "II",
    "III",
    "2",
    "3",
    "Deluxe",
    "128",
    "Plus",
    "Returns",
    "Construction Kit",
    "Special Edition",
};

struct Publisher {
    const char* name;
    const char* language; // the language most of its games are in
};

// Entries are picked evenly, so the mix of languages comes from their numbers: 40 of the 52
// publishers are English. The names also become folder names and parts of file names, so a slash
// in one would split a path.
const Publisher kPublishers[] = {
    {"Ultimate Play the Game", "English"},
    {"Ocean", "English"},
    {"Imagine", "English"},
    {"Codemasters", "English"},
    {"Firebird", "English"},
    {"Mastertronic", "English"},
    {"Gremlin Graphics", "English"},
    {"Hewson", "English"},
    {"Bug-Byte", "English"},
    {"Quicksilva", "English"},
    {"Melbourne House", "English"},
    {"US Gold", "English"},
    {"Elite", "English"},
    {"Rare", "English"},
    {"Durell", "English"},
    {"Vortex", "English"},
    {"Alternative", "English"},
    {"Zeppelin", "English"},
    {"Players", "English"},
    {"Software Projects", "English"},
    {"Beyond", "English"},
    {"Palace Software", "English"},
    {"Design Design", "English"},
    {"Microsphere", "English"},
    {"Incentive", "English"},
    {"Level 9", "English"},
    {"CRL", "English"},
    {"Activision", "English"},
    {"Virgin Games", "English"},
    {"Hi-Tec", "English"},
    {"Atlantis", "English"},
    {"Silverbird", "English"},
    {"Artic Computing", "English"},
    {"Sinclair Research", "English"},
    {"New Generation", "English"},
    {"Digital Integration", "English"},
    {"Domark", "English"},
    {"Martech", "English"},
    {"Bubble Bus", "English"},
    {"Electric Dreams", "English"},
    {"Dinamic", "Spanish"},
    {"Topo Soft", "Spanish"},
    {"Erbe", "Spanish"},
    {"Opera Soft", "Spanish"},
    {"Made in Spain", "Spanish"},
    {"Proxima", "Czech"},
    {"Ultrasoft", "Czech"},
    {"Fuxoft", "Czech"},
    {"Mirage", "Polish"},
    {"Inforcom", "Russian"},
    {"Kingsoft", "German"},
    {"Edizioni Hobby", "Italian"},
};

// Serves the occasional game whose language differs from its publisher's, and one of the folder
// shapes.
const char* const kLanguages[] = {"English", "Spanish", "Czech",  "Polish",
                                  "German",  "Italian", "Russian"};

const char* const kBudgetLabels[] = {
    "The Hit Squad",   "Kixx",       "Encore",   "Hit-Pak", "Mastertronic Plus", "Alternative",
    "Players Premier", "Silverbird", "Ricochet", "Erbe"};

// The blank entry leaves 6 games in 106 without a year. File names in the archive style then show
// "19xx", and folders leave the year out.
const Weighted kYears[] = {
    {"", 6},      {"1982", 3}, {"1983", 8}, {"1984", 13}, {"1985", 15}, {"1986", 15}, {"1987", 14},
    {"1988", 12}, {"1989", 9}, {"1990", 6}, {"1991", 3},  {"1992", 1},  {"1993", 1},
};

// These texts also appear as folder names in one of the path shapes, so they must stay free of
// slashes.
const Weighted kGameTypes[] = {
    {"Arcade", 25},      {"Platform", 14}, {"Adventure", 12},  {"Puzzle", 6},
    {"Shoot-em-up", 12}, {"Sport", 7},     {"Strategy", 5},    {"Simulation", 5},
    {"Maze", 5},         {"Racing", 4},    {"Educational", 3}, {"Utility", 2},
};

const Weighted kFlags[] = {{"", 70}, {"V", 8}, {"I", 6}, {"L", 5}, {"VL", 4}, {"N", 4}, {"U", 3}};

// Kept in lower case because generateCatalogue compares them with "tzx", "tap", "dsk" and "trd" to
// choose the loader and model. Only the eight-plus-three file names show them in upper case.
const Weighted kExtensions[] = {{"tzx", 35}, {"tap", 25}, {"z80", 20},
                                {"sna", 8},  {"dsk", 6},  {"trd", 6}};

// Drawn for tape files only. "Speedlock" is matched by its exact text to have a version number
// added, so renaming it here means changing that comparison too.
const Weighted kTapeLoaders[] = {
    {"", 10},         {"Standard", 45},     {"Speedlock", 20}, {"Alkatraz", 7},
    {"Bleepload", 5}, {"Search Loader", 3}, {"Custom", 10},
};

// Used for files that are neither "dsk" nor "trd"; those two have a fixed model.
const Weighted kModels[] = {{"", 5}, {"48K", 57}, {"48/128K", 20}, {"128K", 14}, {"+2A", 4}};

const char* const kFirstNames[] = {
    "Steve", "Mike",   "Chris", "Jon",    "Pete",  "Dave",     "Tim",    "Paul",
    "Mark",  "John",   "Andy",  "Ian",    "Simon", "Gary",     "Neil",   "Richard",
    "Jose",  "Victor", "Paco",  "Jan",    "Tomas", "Piotr",    "Alexei", "Hans",
    "Marco", "Julian", "Sandy", "Philip", "Keith", "Fernando", "Karel",  "Nigel",
};

const char* const kSurnames[] = {
    "Turner", "Smith",  "Rowlands", "Jones",  "Wilcox",   "Crowther", "Banks",  "Dooley",
    "Harris", "Hollis", "Fox",      "Bell",   "Maxwell",  "Hodgson",  "Rowe",   "Cooke",
    "Brown",  "Gomez",  "Ruiz",     "Novak",  "Kowalski", "Petrov",   "Muller", "Rossi",
    "Ross",   "Peters", "Walker",   "Hughes", "Dvorak",   "Martin",   "Lopez",  "Wood",
};

const char* const kUsers[] = {"spectrum", "zx", "pete", "jan", "retro", "marta", "alex"};

const char* const kTosecFormats[] = {"[TZX]", "[TAP]", "[Z80]", "[SNA]", "[DSK]", "[TRD]"};

// Folder names for the first letter. Some path shapes put them in lower case, which leaves "0" as
// it is.
const char* const kLetters[] = {"0", "A", "B", "C", "D", "E", "F", "G", "H",
                                "I", "J", "K", "L", "M", "N", "O", "P", "Q",
                                "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};

const char* const kCollections[] = {"Covertape",          "Compilation",   "Budget Classics",
                                    "Hits Vol",           "Magazine Tape", "Arcade Collection",
                                    "They Sold a Million"};

// ---- Text helpers ------------------------------------------------------------------

char lower(char c) {
    // Changes ASCII letters only and ignores the locale, so the bytes of a UTF-8 character pass
    // through untouched.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Bytes outside ASCII count as neither letter nor digit, so alnumOnly drops them.
bool isAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), lower);
    return text;
}

// Splits at spaces. Runs of spaces, and spaces at either end, give no empty words.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(std::move(word));
            // The word may just have been moved from, which leaves its content unspecified;
            // clearing it gives a known empty start for the next one.
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no space after it to push it out, so it is added here.
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Removes punctuation inside a word, so "Willy's" becomes "Willys". A word made only of
// punctuation comes back empty, and callers have to allow for that.
std::string alnumOnly(std::string_view word) {
    std::string out;
    for (char c : word)
        if (isAlnum(c))
            out += c;
    return out;
}

// ---- Games ---------------------------------------------------------------------------

std::string makeTitle(Random& random) {
    std::string title;
    // One roll chooses among seven shapes through rising limits, so each share is the gap between
    // two limits: 35 in 100 for a lead and a main word, 15 for a main word alone, 12 for three
    // words, and so on. Each shape yields at least one word, so a title is never empty.
    const int shape = random.below(100);
    if (shape < 35) {
        title = std::string(random.pick(kLeadWords)) + ' ' + random.pick(kMainWords);
    } else if (shape < 50) {
        title = random.pick(kMainWords);
    } else if (shape < 62) {
        title = std::string(random.pick(kLeadWords)) + ' ' + random.pick(kLeadWords) + ' ' +
                random.pick(kMainWords);
    } else if (shape < 72) {
        title = std::string("The ") + random.pick(kLeadWords) + ' ' + random.pick(kMainWords);
    } else if (shape < 82) {
        title = std::string(random.pick(kMainWords)) + " of " + random.pick(kPlaces);
    } else if (shape < 90) {
        title = std::string(random.pick(kHeroes)) + "'s " + random.pick(kMainWords);
    } else {
        title = std::string(random.pick(kMainWords)) + ' ' + random.pick(kMainWords);
    }
    // The suffix comes on top of any shape, so even a single word can become "Quest II".
    if (random.percentChance(15))
        title += std::string(" ") + random.pick(kSuffixes);
    return title;
}

std::string makeAuthors(Random& random) {
    // A quarter of the games have no known author, which gives blank cells to sort and filter.
    if (random.percentChance(25))
        return {};
    // The second chance applies only to the 30 in 100 that miss the first. Of the games with
    // authors, 70 in 100 have one, 24 have two and 6 have three.
    const int count = random.percentChance(70) ? 1 : random.percentChance(80) ? 2 : 3;
    std::string authors;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            authors += ", ";
        authors += std::string(random.pick(kFirstNames)) + ' ' + random.pick(kSurnames);
    }
    return authors;
}

// Letters of "K12CR" in that order: Kempston, Sinclair 1 and 2, Cursor, redefinable keys.
std::string makeJoysticks(Random& random) {
    // This draw is the only way to a blank cell, because the end of the function replaces an empty
    // result.
    if (random.percentChance(8))
        return {};
    static constexpr struct {
        char letter;
        // Each letter is drawn on its own, so the percentages are independent and don't share out
        // 100.
        int percent;
    } kChances[] = {{'K', 75}, {'1', 30}, {'2', 45}, {'C', 40}, {'R', 35}};
    std::string joysticks;
    for (const auto& chance : kChances)
        if (random.percentChance(chance.percent))
            joysticks += chance.letter;
    // All five draws miss in a little under 4 cases in 100, and the game then gets "K".
    return joysticks.empty() ? std::string("K") : joysticks;
}

// The file name of a game in one of the ways collections name them.
std::string makeFileName(Random& random, const std::string& title, const std::string& year,
                         const std::string& publisher, const std::string& extension) {
    const std::vector<std::string> titleWords = words(title);
    // For the title "Willy's Quest" of 1984 from Ocean as a tap file, the five styles give
    // "Willy's Quest (1984)(Ocean).tap", "Willy's Quest.tap", "WillysQuest.tap",
    // "willys_quest.tap" and "WILLYSQU.TAP". Their shares are 30, 25, 15, 15 and 15 in 100.
    const int style = random.below(100);
    if (style < 30) {
        // The archive-set style: title (year)(publisher), sometimes an alternate dump.
        std::string name = title + " (" + (year.empty() ? "19xx" : year) + ")(" + publisher + ")";
        if (random.percentChance(10))
            name += "[a]";
        return name + '.' + extension;
    }
    if (style < 55)
        return title + '.' + extension;
    if (style < 70) {
        std::string name;
        for (const std::string& word : titleWords) {
            // Only the first letter is raised and the rest is kept, so "Tower of Doom" becomes
            // "TowerOfDoom". The test for an empty part matters because there would be no first
            // character to write to.
            std::string part = alnumOnly(word);
            if (!part.empty())
                part[0] = upper(part[0]);
            name += part;
        }
        return name + '.' + extension;
    }
    if (style < 85) {
        std::string name;
        for (const std::string& word : titleWords) {
            const std::string part = lowered(alnumOnly(word));
            // Skipping empty parts before the underscore is added prevents doubled underscores.
            // The test on name below keeps one from leading.
            if (part.empty())
                continue;
            if (!name.empty())
                name += '_';
            name += part;
        }
        return name + '.' + extension;
    }
    // Eight-plus-three, upper case, as old disks and tapes copied to PCs have them.
    std::string name;
    for (const std::string& word : titleWords)
        name += alnumOnly(word);
    std::transform(name.begin(), name.end(), name.begin(), upper);
    // Cuts to eight characters but never lengthens: resizing a shorter name straight to 8 would
    // fill it up with null characters.
    name.resize(std::min<std::size_t>(name.size(), 8));
    // Works on a copy, since the caller still tests its own extension in lower case after this.
    std::string upperExtension = extension;
    std::transform(upperExtension.begin(), upperExtension.end(), upperExtension.begin(), upper);
    return name + '.' + upperExtension;
}

// Cuts at the last dot only, so earlier dots stay in the name, and a name without a dot comes back
// whole. It is used to give archives, inlays and screens the same base name as the game file.
std::string stem(const std::string& fileName) {
    const auto dot = fileName.find_last_of('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// ---- Folders ---------------------------------------------------------------------------

std::string makeFolder(Random& random) {
    // The user is drawn before the shape and even for shapes that don't show one, so this draw is
    // always used up. Each path returned ends in a slash.
    const std::string user = random.pick(kUsers);
    const int shape = random.below(100);
    if (shape < 30) {
        std::string path = "/home/" + user + "/Games/" + random.pick(kPublishers).name + '/';
        // The year folder needs both a year and the 60 in 100 chance. With a blank year the second
        // draw isn't made at all.
        const std::string year = pickWeighted(random, kYears);
        if (!year.empty() && random.percentChance(60))
            path += year + '/';
        return path;
    }
    // One of the smallest shapes: 6 formats times 27 letters allow just 162 different paths, so
    // repeats are common in large catalogues.
    if (shape < 40)
        return std::string("/media/archive/TOSEC/Games/") + random.pick(kTosecFormats) + '/' +
               random.pick(kLetters) + '/';
    // The second draw is made only when the first misses, which gives 80 in 100 for games and 10
    // each for utils and demos.
    if (shape < 48)
        return std::string("/mnt/zx/World of Spectrum/") +
               (random.percentChance(80)   ? "games/"
                : random.percentChance(50) ? "utils/"
                                           : "demos/") +
               lowered(random.pick(kLetters)) + '/';
    if (shape < 70)
        return "/home/" + user + "/zx/" + pickWeighted(random, kGameTypes) + '/' +
               lowered(random.pick(kLetters)) + '/';
    if (shape < 80)
        return "/media/" + user + "/USB DISK/Spectrum/" + random.pick(kPublishers).name + '/';
    if (shape < 90)
        return std::string("/srv/retro/zx-spectrum/") + random.pick(kLanguages) + '/' +
               random.pick(kPublishers).name + '/';
    return "/home/" + user + "/Downloads/spectrum/batch " + std::to_string(random.between(1, 999)) +
           '/';
}

// Returns exactly count different paths, in the order they were found. That order matters, as a
// path's position decides its ID.
std::vector<std::string> makeFolders(Random& random, int count) {
    std::vector<std::string> folders;
    std::unordered_set<std::string> seen;
    folders.reserve(static_cast<std::size_t>(count));
    // Counts repeats in a row and not in total, since a single new path sets it back to zero.
    int misses = 0;
    while (static_cast<int>(folders.size()) < count) {
        std::string path = makeFolder(random);
        // Once the shapes run short of new paths, numbered disks keep them apart.
        if (misses > 1000)
            path += "disk " + std::to_string(folders.size() + 1) + '/';
        // The set keeps its own copy of the path, so the original can be moved into the list
        // afterwards. A disk number comes from the current list size, which grows with each
        // success, so two numbered paths can't be equal and the loop ends.
        if (seen.insert(path).second) {
            folders.push_back(std::move(path));
            misses = 0;
        } else {
            ++misses;
        }
    }
    return folders;
}

// ---- Filling the tables -----------------------------------------------------------------

// Column positions of the games table, found by name so the generator follows
// the table's design.
struct GameColumns {
    // Looks each column up once, so the row loops work with plain numbers. The texts must match
    // the table's headings exactly, and the numbers hold for as long as the columns keep their
    // places.
    explicit GameColumns(const TDatabaseGrid& games)
        : id(games.ColumnIndex("ID")), flags(games.ColumnIndex("Flags")),
          directory(games.ColumnIndex("Directory")), fileName(games.ColumnIndex("File name")),
          archive(games.ColumnIndex("Archive")), member(games.ColumnIndex("#")),
          name(games.ColumnIndex("Game name")), publisher(games.ColumnIndex("Publisher")),
          reName(games.ColumnIndex("Re-Release Game name")),
          rePublisher(games.ColumnIndex("Re-Release Publisher")),
          type(games.ColumnIndex("Game type")), year(games.ColumnIndex("Year")),
          loader(games.ColumnIndex("Loader")), model(games.ColumnIndex("Model")),
          inlay(games.ColumnIndex("Inlay card")), screen(games.ColumnIndex("Extra Screen")),
          authors(games.ColumnIndex("Author(s)")), joysticks(games.ColumnIndex("Joysticks")),
          language(games.ColumnIndex("Language")) {}

    int id, flags, directory, fileName, archive, member, name, publisher, reName, rePublisher, type,
        year, loader, model, inlay, screen, authors, joysticks, language;
};

// Empties both tables and sizes them; cells are then set directly, which is
// the bulk path (adding records one by one looks for a free record each time).
void prepare(Catalogue& catalogue, int games, int folders) {
    catalogue.NewDatabase();
    // Both tables get at least one record, even when zero or a negative count is asked for. Rows
    // are numbered from 1 up to this count, so this has to happen before any cell is set.
    catalogue.DetectionTable().setRecordCount(std::max(1, games));
    catalogue.DirectoriesTable().setRecordCount(std::max(1, folders));
}

// Marks both tables as changed in one go, once all cells are in place. Both generators end with
// it.
void Finish(Catalogue& catalogue) {
    catalogue.DetectionTable().setHasChanged(true);
    catalogue.DirectoriesTable().setHasChanged(true);
}

// A running compilation archive that consecutive games are filed into.
struct Collection {
    std::string archive;
    // A size of 0 with next at 1 means the archive is already full, so the first game that needs
    // one opens a new archive without a special case.
    int size = 0;
    // The number the next game will get inside the archive, counted from 1.
    int next = 1;
};

} // namespace

void generateCatalogue(Catalogue& catalogue, const GeneratorOptions& options) {
    // Limited in the same way as in prepare, so the loops below match the number of records. It
    // also keeps gameCount from being zero where the folder is worked out by division.
    const int gameCount = std::max(1, options.games);
    const int folderCount = std::max(1, options.folders);
    Random random(options.seed);
    prepare(catalogue, gameCount, folderCount);

    TDatabaseGrid& directories = catalogue.DirectoriesTable();
    const int folderId = directories.ColumnIndex("ID");
    const int folderPath = directories.ColumnIndex("Directory");
    // Made before any game, so the number of folders asked for also affects the games: more
    // folders use up more draws first.
    std::vector<std::string> folders = makeFolders(random, folderCount);
    for (int row = 1; row <= folderCount; ++row) {
        // The ID equals the row number, and games store this number in their own "Directory" cell
        // as the link to the folder.
        directories.setCell(folderId, row, std::to_string(row));
        // Rows count from 1 and the vector from 0. The path is moved out, as the list isn't read
        // again.
        directories.setCell(folderPath, row, std::move(folders[static_cast<std::size_t>(row - 1)]));
    }

    TDatabaseGrid& games = catalogue.DetectionTable();
    const GameColumns c(games);
    // Declared outside the loop so that one archive carries on from game to game until it is full.
    Collection collection;
    int collectionNumber = 0;
    for (int row = 1; row <= gameCount; ++row) {
        const Publisher& publisher = random.pick(kPublishers);
        const std::string title = makeTitle(random);
        const std::string year = pickWeighted(random, kYears);
        std::string language = publisher.language;
        // Gives a few games a language other than their publisher's. The pick covers the whole
        // list, so it can also land on the same one.
        if (random.percentChance(4))
            language = random.pick(kLanguages);
        std::string extension = pickWeighted(random, kExtensions);
        // Comes after the language is settled and before the file name is made, because the name,
        // loader and model all depend on the final extension. The chance is drawn only for Russian
        // games.
        if (language == "Russian" && random.percentChance(60))
            extension = "trd";
        const std::string fileName = makeFileName(random, title, year, publisher.name, extension);
        // Tested on the extension and not on the file name, which may have it in upper case.
        const bool tape = extension == "tzx" || extension == "tap";

        std::string model;
        // Disk images fix the machine: the +3 for "dsk", and a 128K model for "trd". No draw is
        // made for these two, only for the other formats.
        if (extension == "dsk")
            model = "+3";
        else if (extension == "trd")
            model = "128K";
        else
            model = pickWeighted(random, kModels);

        std::string loader;
        if (tape) {
            loader = pickWeighted(random, kTapeLoaders);
            // Adds a version from 1 to 7, giving for example "Speedlock 4".
            if (loader == "Speedlock")
                loader += ' ' + std::to_string(random.between(1, 7));
        } else if (random.percentChance(30)) {
            // Files that aren't tapes mostly have no loader; 30 in 100 say "Standard" and the
            // others stay blank.
            loader = "Standard";
        }

        // Scans fill folders one after another; some games were added later elsewhere.
        const int folder = random.percentChance(10)
                               ? random.between(1, folderCount)
                               : 1 + static_cast<int>(static_cast<std::int64_t>(row - 1) *
                                                      folderCount / gameCount);

        std::string archive;
        std::string member;
        // 40 in 100 games sit in an archive: 12 in a shared collection and 28 in a zip of their
        // own. For the others archive and member both stay blank.
        if (random.percentChance(40)) {
            if (random.percentChance(30)) {
                // True for the very first game filed and again once the last number has been given
                // out. The running number in the name keeps two collections with the same title
                // apart.
                if (collection.next > collection.size) {
                    ++collectionNumber;
                    collection.archive = std::string(random.pick(kCollections)) + ' ' +
                                         std::to_string(collectionNumber) + ".zip";
                    // Puts a single backslash and a folder after the archive name, the same form
                    // as "Classics.zip\tapes" in the demo list.
                    if (random.percentChance(50))
                        collection.archive += "\\tapes";
                    collection.size = random.between(4, 30);
                    collection.next = 1;
                }
                archive = collection.archive;
                // The number is used first and raised afterwards, so an archive of 4 games numbers
                // them 1 to 4, and the next game finds 5 > 4 and opens a new one.
                member = std::to_string(collection.next++);
            } else {
                archive = stem(fileName) + ".zip";
                member = "1";
            }
        }

        std::string reName;
        std::string rePublisher;
        // Both re-release cells are filled together or not at all. Three quarters of these games
        // keep their title, and the others get a suffix after a dash.
        if (random.percentChance(8)) {
            rePublisher = random.pick(kBudgetLabels);
            reName = random.percentChance(75) ? title : title + " - " + random.pick(kSuffixes);
        }

        std::string inlay;
        // Half the inlays are bare file names and half are full paths, so both forms occur.
        // Reading title[0] relies on makeTitle never returning an empty title.
        if (random.percentChance(15))
            inlay = random.percentChance(50)
                        ? stem(fileName) + ".jpg"
                        : "/home/spectrum/Scans/Inlays/" + std::string(1, upper(title[0])) + '/' +
                              title + ".jpg";
        std::string screen;
        // Drawn separately from the inlay, so a game can have either picture, both or neither.
        if (random.percentChance(10))
            screen = random.percentChance(50) ? stem(fileName) + ".scr"
                                              : "/home/spectrum/Scans/Screens/" + title + ".png";

        games.setCell(c.id, row, std::to_string(row));
        // Flags, game type, authors and joysticks are drawn here while the row is written, so the
        // order of these calls is part of the sequence of draws and moving one changes the data.
        games.setCell(c.flags, row, pickWeighted(random, kFlags));
        games.setCell(c.directory, row, std::to_string(folder));
        games.setCell(c.fileName, row, fileName);
        // Only strings that aren't read again in this pass are moved. They are declared inside the
        // loop, so each row starts with fresh ones.
        games.setCell(c.archive, row, std::move(archive));
        games.setCell(c.member, row, std::move(member));
        games.setCell(c.name, row, title);
        games.setCell(c.publisher, row, publisher.name);
        games.setCell(c.reName, row, std::move(reName));
        games.setCell(c.rePublisher, row, std::move(rePublisher));
        games.setCell(c.type, row, pickWeighted(random, kGameTypes));
        games.setCell(c.year, row, year);
        games.setCell(c.loader, row, std::move(loader));
        games.setCell(c.model, row, std::move(model));
        games.setCell(c.inlay, row, std::move(inlay));
        games.setCell(c.screen, row, std::move(screen));
        games.setCell(c.authors, row, makeAuthors(random));
        games.setCell(c.joysticks, row, makeJoysticks(random));
        games.setCell(c.language, row, std::move(language));
    }
    Finish(catalogue);
}

// ---- The demo catalogue --------------------------------------------------------------------

namespace {

// Games refer to these by position counted from 1, so a new folder belongs at the end; inserting
// one earlier would shift the links of the existing games.
const char* const kDemoFolders[] = {
    "/home/spectrum/Games/Ultimate/",    "/home/spectrum/Games/Ocean/",
    "/home/spectrum/Games/Classics/",    "/home/spectrum/Games/Spanish/",
    "/media/archive/TOSEC/Games/[TZX]/",
};

// The rows of kDemoGames fill these fields by position, and nearly all are texts, so a field added
// or moved here would put values into the wrong columns without an error.
struct DemoGame {
    // Counted from 1 and equal to the folder's ID: 1 is the first entry of kDemoFolders.
    int folder;
    const char* flags;
    // Accented letters are written as UTF-8 bytes. Where a letter from a to f follows, the literal
    // is split, as in "\xAD" "a", because a hex escape takes in all hex digits that come after it.
    const char* fileName;
    // Blank, together with member, for a file that isn't inside an archive.
    const char* archive;
    const char* member;
    const char* name;
    const char* publisher;
    const char* reName;
    const char* rePublisher;
    const char* type;
    const char* year;
    const char* loader;
    const char* model;
    const char* inlay;
    const char* screen;
    const char* authors;
    const char* joysticks;
    const char* language;
};

// clang-format off
const DemoGame kDemoGames[] = {
    {1, "",  "Jetpac.tzx", "", "", "Jetpac", "Ultimate Play the Game", "", "", "Shoot-em-up", "1983", "Standard", "48K", "Jetpac.jpg", "", "Tim Stamper, Chris Stamper", "K12C", "English"},
    {1, "",  "Lunar Jetman.tzx", "", "", "Lunar Jetman", "Ultimate Play the Game", "", "", "Shoot-em-up", "1983", "Standard", "48K", "", "", "Tim Stamper, Chris Stamper", "K12C", "English"},
    {1, "V", "Atic Atac.tzx", "", "", "Atic Atac", "Ultimate Play the Game", "", "", "Maze", "1983", "Standard", "48K", "Atic Atac.jpg", "Atic Atac.scr", "Tim Stamper, Chris Stamper", "K12C", "English"},
    {1, "",  "Tranz Am.tap", "", "", "Tranz Am", "Ultimate Play the Game", "", "", "Racing", "1983", "Standard", "48K", "", "", "Tim Stamper, Chris Stamper", "K", "English"},
    {1, "",  "Sabre Wulf.tzx", "", "", "Sabre Wulf", "Ultimate Play the Game", "", "", "Maze", "1984", "Standard", "48K", "Sabre Wulf.jpg", "", "Tim Stamper, Chris Stamper", "K12C", "English"},
    {1, "",  "Underwurlde.tzx", "", "", "Underwurlde", "Ultimate Play the Game", "", "", "Platform", "1984", "Standard", "48K", "", "", "Tim Stamper, Chris Stamper", "K12C", "English"},
    {1, "V", "Knight Lore.tzx", "", "", "Knight Lore", "Ultimate Play the Game", "", "", "Adventure", "1984", "Standard", "48K", "Knight Lore.jpg", "Knight Lore.scr", "Tim Stamper, Chris Stamper", "K12C", "English"},
    {1, "",  "Alien 8.tzx", "", "", "Alien 8", "Ultimate Play the Game", "", "", "Adventure", "1985", "Standard", "48K", "", "", "Tim Stamper, Chris Stamper", "K12C", "English"},
    {1, "",  "Nightshade.tzx", "", "", "Nightshade", "Ultimate Play the Game", "", "", "Arcade", "1985", "Standard", "48K", "", "", "Tim Stamper, Chris Stamper", "K12C", "English"},
    {1, "",  "Gunfright.tzx", "", "", "Gunfright", "Ultimate Play the Game", "", "", "Arcade", "1986", "Standard", "48K", "", "", "Tim Stamper, Chris Stamper", "K12C", "English"},
    {2, "",  "daley_thompsons_decathlon.tap", "", "", "Daley Thompson's Decathlon", "Ocean", "", "", "Sport", "1984", "Standard", "48K", "", "", "", "K", "English"},
    {2, "",  "MatchDay.tzx", "", "", "Match Day", "Ocean", "", "", "Sport", "1984", "Standard", "48K", "", "", "Jon Ritman, Chris Clarke", "K2C", "English"},
    {2, "V", "Batman.tzx", "", "", "Batman", "Ocean", "", "", "Adventure", "1986", "Speedlock 2", "48K", "Batman.jpg", "", "Jon Ritman, Bernie Drummond", "K12CR", "English"},
    {2, "V", "HeadOverHeels.tzx", "", "", "Head Over Heels", "Ocean", "Head Over Heels", "The Hit Squad", "Platform", "1987", "Speedlock 4", "48/128K", "HeadOverHeels.jpg", "HeadOverHeels.scr", "Jon Ritman, Bernie Drummond", "K12CR", "English"},
    {2, "",  "Renegade.tzx", "", "", "Renegade", "Imagine", "", "", "Arcade", "1987", "Speedlock 4", "48/128K", "", "", "", "K2R", "English"},
    {2, "",  "TargetRenegade.tzx", "", "", "Target Renegade", "Imagine", "", "", "Arcade", "1988", "Speedlock 7", "48/128K", "", "", "", "K2R", "English"},
    {2, "",  "Robocop.tzx", "", "", "Robocop", "Ocean", "Robocop", "The Hit Squad", "Arcade", "1988", "Speedlock 7", "128K", "Robocop.jpg", "", "", "K2R", "English"},
    {2, "L", "ChaseHQ.tzx", "", "", "Chase H.Q.", "Ocean", "", "", "Racing", "1989", "Speedlock 7", "128K", "", "", "", "K2R", "English"},
    {2, "",  "RainbowIslands.tzx", "", "", "Rainbow Islands", "Ocean", "", "", "Platform", "1990", "Speedlock 7", "48/128K", "", "", "", "K2R", "English"},
    {3, "V", "MANICMIN.TAP", "Manic Miner.zip", "1", "Manic Miner", "Bug-Byte", "Manic Miner", "Software Projects", "Platform", "1983", "Standard", "48K", "Manic Miner.jpg", "", "Matthew Smith", "KR", "English"},
    {3, "V", "JETSETWI.TAP", "Jet Set Willy.zip", "1", "Jet Set Willy", "Software Projects", "", "", "Platform", "1984", "Standard", "48K", "Jet Set Willy.jpg", "Jet Set Willy.scr", "Matthew Smith", "KR", "English"},
    {3, "",  "chuckie_egg.tap", "Classics.zip\\tapes", "1", "Chuckie Egg", "A&F Software", "", "", "Platform", "1983", "Standard", "48K", "", "", "Nigel Alderton", "K2C", "English"},
    {3, "",  "horace_goes_skiing.tap", "Classics.zip\\tapes", "2", "Horace Goes Skiing", "Psion", "", "", "Arcade", "1982", "Standard", "48K", "", "", "William Tang", "", "English"},
    {3, "",  "ant_attack.tap", "Classics.zip\\tapes", "3", "Ant Attack", "Quicksilva", "", "", "Arcade", "1983", "Standard", "48K", "", "", "Sandy White", "K", "English"},
    {3, "I", "the_hobbit.tap", "Classics.zip\\tapes", "4", "The Hobbit", "Melbourne House", "", "", "Adventure", "1982", "Standard", "48K", "", "", "Philip Mitchell, Veronika Megler", "", "English"},
    {3, "",  "TheLordsOfMidnight.tzx", "", "", "The Lords of Midnight", "Beyond", "", "", "Strategy", "1984", "Standard", "48K", "", "", "Mike Singleton", "", "English"},
    {3, "",  "Chaos.tzx", "", "", "Chaos", "Games Workshop", "", "", "Strategy", "1985", "Standard", "48K", "", "", "Julian Gollop", "KC", "English"},
    {3, "V", "Elite.tzx", "", "", "Elite", "Firebird", "", "", "Simulation", "1985", "Custom", "48/128K", "Elite.jpg", "", "", "K2C", "English"},
    {3, "",  "Skool Daze.tzx", "Skool.zip", "1", "Skool Daze", "Microsphere", "", "", "Arcade", "1984", "Standard", "48K", "", "", "David Reidy, Keith Warrington", "R", "English"},
    {3, "",  "Back to Skool.tzx", "Skool.zip", "2", "Back to Skool", "Microsphere", "", "", "Arcade", "1985", "Standard", "48K", "", "", "David Reidy, Keith Warrington", "R", "English"},
    {3, "",  "Starquake.tzx", "", "", "Starquake", "Bubble Bus", "", "", "Platform", "1985", "Standard", "48K", "", "", "Stephen Crow", "K12CR", "English"},
    {3, "N", "FantasyWorldDizzy.tzx", "", "", "Fantasy World Dizzy", "Codemasters", "", "", "Adventure", "1989", "Standard", "48/128K", "", "", "Philip Oliver, Andrew Oliver", "K2R", "English"},
    {4, "",  "ABUSIMBE.TAP", "", "", "Abu Simbel Profanation", "Dinamic", "", "", "Platform", "1985", "Standard", "48K", "", "", "", "K2C", "Spanish"},
    {4, "V", "La Abad\xC3\xAD" "a del Crimen.tzx", "", "", "La Abad\xC3\xAD" "a del Crimen", "Opera Soft", "", "", "Adventure", "1988", "Standard", "128K", "La Abad\xC3\xAD" "a del Crimen.jpg", "", "Paco Men\xC3\xA9ndez, Juan Delc\xC3\xA1n", "K", "Spanish"},
    {4, "",  "Army Moves.tzx", "", "", "Army Moves", "Dinamic", "Army Moves", "Erbe", "Shoot-em-up", "1986", "Standard", "48K", "", "", "", "K2R", "Spanish"},
    {4, "",  "Livingstone Supongo.tzx", "", "", "Livingstone Supongo", "Opera Soft", "", "", "Platform", "1986", "Standard", "48K", "", "", "", "K2R", "Spanish"},
    {4, "U", "Mad Mix Game.tzx", "", "", "Mad Mix Game", "Topo Soft", "", "", "Maze", "1988", "Standard", "48/128K", "", "", "", "K2R", "Spanish"},
    {5, "",  "R-Type (1988)(Electric Dreams).tzx", "", "", "R-Type", "Electric Dreams", "", "", "Shoot-em-up", "1988", "Custom", "128K", "", "", "Bob Pape", "K2R", "English"},
    {5, "",  "Cybernoid (1988)(Hewson).tzx", "", "", "Cybernoid", "Hewson", "", "", "Shoot-em-up", "1988", "Standard", "48/128K", "", "", "Raffaele Cecco", "K12CR", "English"},
    {5, "",  "Exolon (1987)(Hewson).tzx", "", "", "Exolon", "Hewson", "", "", "Shoot-em-up", "1987", "Standard", "48/128K", "", "", "Raffaele Cecco", "K12CR", "English"},
    {5, "",  "Saboteur! (1985)(Durell).tzx", "", "", "Saboteur!", "Durell", "", "", "Arcade", "1985", "Standard", "48K", "", "", "Clive Townsend", "K2R", "English"},
    {5, "",  "Bomb Jack (1986)(Elite).tzx", "", "", "Bomb Jack", "Elite", "Bomb Jack", "Encore", "Platform", "1986", "Standard", "48K", "", "", "", "K2C", "English"},
};
// clang-format on

} // namespace

// Uses no random numbers, so the result is the same each time. Whatever the catalogue held before
// is replaced.
void generateDemoCatalogue(Catalogue& catalogue) {
    // Both counts come from the arrays, so a new entry there needs no change here.
    constexpr int folderCount = static_cast<int>(std::size(kDemoFolders));
    constexpr int gameCount = static_cast<int>(std::size(kDemoGames));
    prepare(catalogue, gameCount, folderCount);

    TDatabaseGrid& directories = catalogue.DirectoriesTable();
    const int folderId = directories.ColumnIndex("ID");
    const int folderPath = directories.ColumnIndex("Directory");
    for (int row = 1; row <= folderCount; ++row) {
        directories.setCell(folderId, row, std::to_string(row));
        directories.setCell(folderPath, row, kDemoFolders[row - 1]);
    }

    TDatabaseGrid& games = catalogue.DetectionTable();
    const GameColumns c(games);
    for (int row = 1; row <= gameCount; ++row) {
        // Rows start at 1 and the array at 0.
        const DemoGame& g = kDemoGames[row - 1];
        games.setCell(c.id, row, std::to_string(row));
        games.setCell(c.flags, row, g.flags);
        // Has to lie between 1 and folderCount to match an ID written in the loop above; nothing
        // checks this at run time.
        games.setCell(c.directory, row, std::to_string(g.folder));
        games.setCell(c.fileName, row, g.fileName);
        games.setCell(c.archive, row, g.archive);
        games.setCell(c.member, row, g.member);
        games.setCell(c.name, row, g.name);
        games.setCell(c.publisher, row, g.publisher);
        games.setCell(c.reName, row, g.reName);
        games.setCell(c.rePublisher, row, g.rePublisher);
        games.setCell(c.type, row, g.type);
        games.setCell(c.year, row, g.year);
        games.setCell(c.loader, row, g.loader);
        games.setCell(c.model, row, g.model);
        games.setCell(c.inlay, row, g.inlay);
        games.setCell(c.screen, row, g.screen);
        games.setCell(c.authors, row, g.authors);
        games.setCell(c.joysticks, row, g.joysticks);
        games.setCell(c.language, row, g.language);
    }
    Finish(catalogue);
}

// ---- Tab-separated text ----------------------------------------------------------------------

bool writeTableTsv(const TDatabaseGrid& table, const std::string& path, std::string& error) {
    // Binary mode keeps each line end as a single "\n" on all platforms.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    // Shared by the two lambdas below, which can't return from the function themselves. They clear
    // it, and the row loop checks it.
    bool ok = true;
    // Writes out the collected text and empties it even after a failed write, so the same bytes
    // aren't sent twice. It sets no message; the end of the function supplies one.
    auto flush = [&] {
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
            ok = false;
        text.clear();
    };
    auto append = [&](std::string_view cell) {
        // The format has no quoting, so a tab or line break inside a cell would shift the columns
        // or split the record. Such a cell makes the whole export fail instead of being altered.
        if (cell.find_first_of("\t\r\n\"") != std::string_view::npos) {
            error = path + ": a cell holds a tab, a line break or a double quote";
            ok = false;
        }
        text += cell;
    };
    // Columns count from 0, while records count from 1. The headings go through the same check as
    // the cells.
    for (int col = 0; col < table.ColCount(); ++col) {
        if (col > 0)
            text += '\t';
        append(table.columnName(col));
    }
    text += '\n';
    // After a failure the current row is still completed in memory, and then the loop stops.
    for (int row = 1; row <= table.RecordCount() && ok; ++row) {
        for (int col = 0; col < table.ColCount(); ++col) {
            if (col > 0)
                text += '\t';
            append(table.cell(col, row));
        }
        text += '\n';
        // Writes in pieces of about 1 MiB, which avoids a call for each cell and keeps the whole
        // table from being held in memory as text.
        if (text.size() >= (1u << 20))
            flush();
    }
    // Sends the rest, which is less than one full piece, and must come before the file is closed.
    flush();
    // fclose stands first in the condition so that the file is closed even after an earlier
    // failure. Buffered data may reach the disk only now, so a full disk can first show here; an
    // earlier error keeps its own message.
    if (std::fclose(file) != 0 && ok) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Reached with an empty message when a write failed, since a rejected cell has already left
    // its own text.
    if (!ok && error.empty())
        error = path + ": cannot write the file";
    return ok;
}
