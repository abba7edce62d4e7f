// gen_corpus: writes synthetic tab-separated game-server logs for benchmarks,
// tests and demo data.
//
//   gen_corpus [options] OUT_DIR SIZE FILES [SEED]
//   gen_corpus [options] --tree DIR COUNT [SEED]
//
// The output depends only on the arguments: the generator uses its own
// integer-only random numbers (splitmix64) and never reads the clock, so the
// same command line gives the same bytes on every machine and with any number
// of threads. Each file is generated from its own seed, so files are written
// in parallel.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
constexpr uint64_t kGiB = 1024 * kMiB;
// An offset or spacing that is out of reach. Run compares it with a position that stays below the
// file size, so a plan with kNever as rare_first gets no rare line, and one with kNever as spacing
// gets no further one after the first.
constexpr uint64_t kNever = UINT64_MAX;

// The address that benchmarks use as a term with very few hits. Ordinary
// addresses are drawn so that none of them contains it as a substring.
constexpr std::string_view kRareIp = "1.168.31.169";

// ---------------------------------------------------------------------------
// Random numbers

class Rng {
  public:
    // Two generators with the same seed give the same sequence, and a draw depends on nothing but
    // state_. A call added, dropped or moved therefore changes what the later draws return, and
    // with them the rest of the output.
    explicit Rng(uint64_t seed) : state_(seed) {}

    // The state steps by an odd constant, so with 64-bit wrap-around it passes through all 2^64
    // values before it repeats. The xor-shift and multiply steps scramble a copy in z and leave
    // state_ a plain counter, which is why neighbouring states still give unlike results.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < n; the modulo bias is irrelevant here and the result is
    // the same everywhere.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    // Both ends are included: Range(16, 31) is 16 + Below(16). lo must not exceed hi, and the span
    // must not cover the full 32 bits, because hi - lo + 1 would wrap to 0 and Below would divide
    // by zero.
    uint32_t Range(uint32_t lo, uint32_t hi) { return lo + Below(hi - lo + 1); }
    // True in num out of den cases on average. It uses one draw whatever the outcome, so both
    // branches of a caller start from the same state.
    bool Chance(uint32_t num, uint32_t den) { return Below(den) < num; }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }
    // The vector must not be empty, because Below(0) divides by zero. The result refers into the
    // vector, so a string_view made from it is valid as long as that element stays in place.
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(static_cast<uint32_t>(items.size()))];
    }

  private:
    uint64_t state_;
};

// Derives a separate seed per purpose and index. Streams in use are 1 for the shared world, 2 for
// corpus files, 3 for tree folders and for visitors, 4 for tree files and 5 for real values. The
// multipliers spread small numbers over 64 bits before the xor. A new purpose needs an unused
// stream number, or it repeats the sequence of an existing one for equal seed and index.
uint64_t MixSeed(uint64_t seed, uint64_t stream, uint64_t index) {
    Rng r(seed ^ (stream * 0xd1b54a32d192ed03ULL) ^ (index * 0x8cb92ba72f3d8dd7ULL));
    r.Next();
    return r.Next();
}

// ---------------------------------------------------------------------------
// Word lists

constexpr std::string_view kSyllables[] = {
    "ka",  "ri",  "mor", "el",  "dan", "tha", "vel", "lo",  "sa",  "bel",  "gor", "ith",
    "um",  "zar", "ne",  "fi",  "ra",  "kor", "li",  "wyn", "dor", "ma",   "the", "ro",
    "sil", "ven", "ar",  "is",  "ul",  "bri", "go",  "tor", "mi",  "ru",   "shi", "ko",
    "ye",  "qua", "dra", "ven", "cal", "ly",  "o",   "a",   "ei",  "thor", "gal", "mer",
    "vi",  "ska", "tus", "ren", "jo",  "hel", "gri", "pa",  "ze",  "lin",  "fa",  "rok"};

// MakePlayerName draws 6.5% of its names from this list. The entries share their first three
// letters, so forms such as Anna7, LadyAnnora, xXAnnikaXx and annwyn12 all match a
// case-insensitive search for "ann".
constexpr std::string_view kAnnBases[] = {"Ann",    "Anna",   "Annabel", "Annika",
                                          "Annett", "Anneke", "Annora",  "Annwyn"};
constexpr std::string_view kNamePrefixes[] = {"Dark", "Lady", "Sweet", "Lil",   "Mad",
                                              "Iron", "Sir",  "Night", "Storm", "Grim"};
// Bases for 1.2% of the names, with a number from 1 to 99 appended, as in lootbot42.
constexpr std::string_view kBotBases[] = {"FarmBot", "lootbot", "Botmir", "xbot", "GoldBot"};

constexpr std::string_view kItemAdjectives[] = {
    "Iron",     "rusty",   "ELVEN", "Ancient", "glowing", "Cursed", "Minor",  "Greater",
    "Blessed",  "cracked", "Heavy", "light",   "Shadow",  "Frost",  "ember",  "Royal",
    "tattered", "Gilded",  "Bone",  "Oak",     "Runed",   "Plain",  "Silver", "Obsidian"};
constexpr std::string_view kItemNouns[] = {
    "Sword",  "axe",       "Bow",    "Shield",    "Helm",      "ring",    "Amulet",
    "Potion", "arrows",    "Bread",  "Wolf Pelt", "IRON_ORE",  "Gem",     "Dagger",
    "Staff",  "Boots",     "gloves", "Cloak",     "Scroll",    "Lantern", "Fishing Rod",
    "Hammer", "Mana Vial", "Torch",  "Key",       "HERB_MOSS", "Spear",   "Belt"};
constexpr std::string_view kContainers[] = {"bag1", "bag2",       "Bank",  "stash",
                                            "mail", "GuildVault", "equip", "bag3"};
constexpr std::string_view kCoinReasons[] = {"trade",  "shop",    "quest", "mail",
                                             "repair", "Auction", "tax",   "gift"};
constexpr std::string_view kQuests[] = {
    "The Lost Ring",       "Wolves at the Gate", "Herbs for Mira",    "A Debt Repaid",
    "Shadows over Kelmor", "The Miller's Son",   "Bones in the Well", "Salt Road",
    "Ember Vigil",         "Pale Tower",         "Ninefold Key",      "Marsh Lights",
    "Old Ferrow's Boat",   "Ashen Crown",        "Deep Vault",        "Thornwick Feud"};
// A repeated entry acts as a weight: "step" fills three of seven places and so comes up in 3/7 of
// the quest lines. QuestLine compares with "complete", so a change of that spelling must be made
// there too.
constexpr std::string_view kQuestStates[] = {"accept",   "step",    "step", "step",
                                             "complete", "abandon", "fail"};
constexpr std::string_view kMobs[] = {
    "Cave Rat",    "Forest Wolf", "SKELETON_ARCHER", "bog troll",    "Ash Wraith",
    "Marsh Leech", "Stone Golem", "goblin_scout",    "Dire Boar",    "Hollow Knight",
    "Cinder Imp",  "Frost Hag",   "BANDIT_CHIEF",    "giant spider", "Tomb Warden"};
// Entries that differ in case are separate channels in the output. ChatHead adds a receiver column
// for the exact text "whisper", so that spelling is tied to the code.
constexpr std::string_view kChannels[] = {"World", "trade", "GUILD", "party",
                                          "world", "Trade", "local", "whisper"};
constexpr std::string_view kClasses[] = {"Warrior", "mage",  "Ranger",      "CLERIC",
                                         "Rogue",   "Druid", "necromancer", "Paladin"};
constexpr std::string_view kSystems[] = {"Win10", "Win11", "win7", "Linux", "Win10", "WinXP"};
// "quit" holds three of the seven places, so 3/7 of the logouts give it as their reason.
constexpr std::string_view kLogoutReasons[] = {"quit",       "timeout", "Kicked",       "quit",
                                               "disconnect", "quit",    "ServerRestart"};
constexpr std::string_view kLoginFailures[] = {"bad_password", "banned", "ALREADY_ONLINE",
                                               "version_mismatch"};
constexpr std::string_view kSysMessages[] = {"autosave complete",        "Shard restart in 10 min",
                                             "gc pause ms:{n}",          "players online: {n}",
                                             "world boss spawned: {m}",  "Backup started",
                                             "db latency ms:{n}",        "weather changed",
                                             "event Harvest Moon ended", "anticheat scan: {n} ok"};
// The position of an entry matters. DumpLine gives index 0 a value from 1 to 99, index 1 one below
// 10,000,000 and the others one below 5,000, and its long form replaces the last entry with the
// hex blob.
constexpr std::string_view kDumpStats[] = {
    "lvl",    "exp", "hp",   "hpmax", "mp",    "mpmax", "str",    "dex",   "int",
    "vit",    "wis", "luck", "atk",   "def",   "matk",  "mdef",   "crit",  "eva",
    "acc",    "spd", "gold", "bank",  "x",     "y",     "z",      "map",   "kills",
    "deaths", "pvp", "fame", "guild", "age_h", "items", "quests", "skills"};
// Time, zone, kind, name and class come before the stats, and 5 + 35 = 40. With --char-column the
// extra name makes it 41.
static_assert(std::size(kDumpStats) == 35, "a dump line has 40 columns");

// Chat text. {p} a player, {i} an item, {n} a number, {q} a quest, {m} a monster.
constexpr std::string_view kChatEnglish[] = {"wts {i} {n}g pm",
                                             "WTB {i}, paying well",
                                             "lf party {q}",
                                             "LFG {q} need healer",
                                             "anyone seen {p}?",
                                             "gg",
                                             "lol",
                                             "gz {p}!",
                                             "{p} is a bot, reported",
                                             "is {p} a bot?",
                                             "thx {p}",
                                             "where do I find {m}?",
                                             "{m} respawn is so slow",
                                             "selling {i} x{n}",
                                             "nice drop!",
                                             "brb",
                                             "afk 5 min",
                                             "who wants to duel",
                                             "guild recruiting, pm {p}",
                                             "server lag again?",
                                             "how much for {i}?",
                                             "{p} pls invite",
                                             "ok",
                                             "no",
                                             "ty all",
                                             "hello",
                                             "need {n} more for {q}",
                                             "Anyone up for {q}?",
                                             "{p}: meet at the bridge",
                                             "{m} dropped {i} lol",
                                             "drop rates are terrible today",
                                             "Hi Ann",
                                             "@{p} check mail",
                                             "LF tank for {m}",
                                             "OMG {p} one-shot {m}",
                                             "trading {i} for {i}"};
constexpr std::string_view kChatBot[] = {"!bot roll",           "!bot help", "!bot stats {p}",
                                         "!bot price {i}",      "!bot top",  "!bot where {m}",
                                         "!bot remind {n}m {q}"};
// Stored as UTF-8 here and turned into Windows-1251 bytes when the program starts.
constexpr std::string_view kChatCyrillic[] = {"привет всем",
                                              "кто идёт в подземелье?",
                                              "продам {i} за {n} золота",
                                              "куплю {i}",
                                              "{p} бот, не торгуйте с ним",
                                              "спасибо {p}",
                                              "ищу группу на {q}",
                                              "где найти {m}?",
                                              "лаги опять",
                                              "гильдия набирает игроков, пишите {p}",
                                              "сервер лагает",
                                              "молодец {p}!",
                                              "пока",
                                              "ну и дроп сегодня",
                                              "Ура!",
                                              "Привет, {p}",
                                              "Сколько стоит {i}?",
                                              "Ёлки, опять {m}",
                                              "Анна, ты где?",
                                              "ЛФГ {q}"};

// Converts Cyrillic letters of a UTF-8 text to their single Windows-1251
// bytes; ASCII passes through unchanged.
std::string ToCp1251(std::string_view utf8) {
    // Non-ASCII input must consist of two-byte UTF-8 sequences, which covers the Cyrillic letters
    // used here. The placeholders such as {p} are ASCII and survive the conversion, so LogWriter
    // can expand them afterwards.
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // A lead byte at the very end has no second byte to read, so it is copied as it stands
        // instead of reading past the view.
        if (c < 0x80 || i + 1 == utf8.size()) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Joins five bits of the first byte with six of the second. For the bytes D0 BF this is
        // 0x10 << 6 | 0x3f = 0x43f, which the first range below turns into 0xc0 + 0x2f = 0xef.
        unsigned cp = ((c & 0x1fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3fu);
        ++i;
        // The 64 letters from U+0410 to U+044F lie in the same order in both encodings, so a fixed
        // offset is enough. The two letters with a diaeresis, U+0401 and U+0451, lie outside that
        // run and need cases of their own.
        if (cp >= 0x410 && cp <= 0x44f) {
            out.push_back(static_cast<char>(0xc0 + (cp - 0x410)));
        } else if (cp == 0x401) {
            out.push_back(static_cast<char>(0xa8));
        } else if (cp == 0x451) {
            out.push_back(static_cast<char>(0xb8));
        } else {
            out.push_back('?');
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Shared world: players, accounts, addresses. It does not depend on SEED, so
// the same players turn up in every file of every corpus and sample.

std::string Capitalized(std::string s) {
    // Changes an ASCII letter by arithmetic and does not ask the locale, so the result is the same
    // on every machine. A name that begins with a digit or a capital comes back unchanged.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Filled before the writer threads start and then shared by const reference, so the threads need
// no lock. BuildWorld fills the first five vectors, AddVisitors adds the visitors, and
// AddRealValues replaces the accounts and fills the three visitor_ vectors, which have the same
// length and order as visitors.
struct World {
    std::vector<std::string> players;
    std::vector<std::string> accounts;  // accounts[i] belongs to players[i]
    std::vector<std::string> ips;
    std::vector<std::string> cyrillic;    // kChatCyrillic in Windows-1251
    std::vector<std::string> characters;  // --char-column: the roster of `char:` names
    std::vector<std::string> visitors;    // --visitors: players who come by now and then
    // --real-values: each visitor's account number, address and own item.
    std::vector<std::string> visitor_accounts, visitor_ips, visitor_items;
};

// May return the same name twice, so the callers keep a set of names already seen. The kind and
// the digits are drawn first for each name, even where the chosen style leaves the digits out.
std::string MakePlayerName(Rng& rng) {
    const uint32_t kind = rng.Below(1000);
    const std::string digits = std::to_string(rng.Range(1, 99));
    if (kind < 65) {
        std::string base(rng.Pick(kAnnBases));
        switch (rng.Below(6)) {
            case 0:
                return base;
            case 1:
                return std::string(rng.Pick(kNamePrefixes)) + base;
            case 2:
                return base + digits;
            case 3:
                return std::string(rng.Pick(kNamePrefixes)) + base + digits;
            case 4:
                return Lower(base) + digits;
            default:
                return "xX" + base + "Xx";
        }
    }
    // Kinds 65 to 76 of 1000 end here; the 92.3% from 77 up are built from syllables.
    if (kind < 77) return std::string(rng.Pick(kBotBases)) + digits;

    std::string base;
    const uint32_t syllables = rng.Range(2, 3);
    for (uint32_t i = 0; i < syllables; ++i)
        base += rng.Pick(kSyllables);
    // The thresholds are running totals: 50% capitalized, 18% lower case, 4% upper case, 12% with
    // a prefix word, 11% with digits, and the last 5% with an underscore and one more syllable.
    const uint32_t style = rng.Below(100);
    if (style < 50) return Capitalized(base);
    if (style < 68) return base;
    if (style < 72) return Upper(base);
    if (style < 84) return std::string(rng.Pick(kNamePrefixes)) + Capitalized(base);
    if (style < 95) return Capitalized(base) + digits;
    return Capitalized(base) + "_" + Capitalized(std::string(rng.Pick(kSyllables)));
}

// Of ten addresses, on average two begin with 10, one with 192.168, one lies in 172.16 to 172.31,
// and six have a first number from 2 to 223. The last number runs from 1 to 254, so 0 and 255 do
// not occur there.
std::string MakeIp(Rng& rng) {
    for (;;) {
        uint32_t a, b;
        const uint32_t kind = rng.Below(10);
        if (kind < 2) {
            a = 10;
            b = rng.Below(256);
        } else if (kind < 3) {
            a = 192;
            b = 168;
        } else if (kind < 4) {
            a = 172;
            b = rng.Range(16, 31);
        } else {
            a = rng.Range(2, 223);
            b = rng.Below(256);
        }
        // One draw per statement: C++ leaves the order of the operands of + open.
        const uint32_t c = rng.Below(256);
        const uint32_t d = rng.Range(1, 254);
        std::string ip = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) +
                         "." + std::to_string(d);
        if (ip.find(kRareIp) == std::string::npos) return ip;
    }
}

World BuildWorld() {
    World w;
    // The seed is fixed. One generator serves the players, the addresses and the characters in
    // turn, so a change to an earlier step alters what the later steps draw.
    Rng rng(MixSeed(0, 1, 0));
    std::unordered_set<std::string> seen;
    constexpr size_t kPlayers = 3000;
    while (w.players.size() < kPlayers) {
        std::string name = MakePlayerName(rng);
        // A duplicate is dropped before its account is drawn, which keeps players and accounts at
        // equal length and the player names distinct.
        if (!seen.insert(name).second) continue;
        std::string account;
        // Keeps the lower-case letters and digits of the name, so "xXAnnaXx" becomes "xxannaxx"
        // and an underscore disappears. A number from 1970 to 2012 follows after a new underscore.
        for (char c : Lower(name))
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) account.push_back(c);
        account += "_" + std::to_string(rng.Range(1970, 2012));
        w.players.push_back(std::move(name));
        w.accounts.push_back(std::move(account));
    }
    for (int i = 0; i < 4096; ++i)
        w.ips.push_back(MakeIp(rng));
    for (std::string_view s : kChatCyrillic)
        w.cyrillic.push_back(ToCp1251(s));
    // Characters: the players first, then names made the same way; a name
    // drawn twice gets a number, so that many names share their beginning.
    constexpr size_t kCharacters = 27000;
    // The players take the first 3,000 places. Character favours the first twentieth, 27,000 / 20
    // = 1,350 names, so the favoured characters are all players as well.
    w.characters = w.players;
    while (w.characters.size() < kCharacters) {
        std::string name = MakePlayerName(rng);
        // Appends one digit at a time until the name is new, so a name that collides again simply
        // grows longer and the loop needs no fresh name.
        while (!seen.insert(name).second)
            name += std::to_string(rng.Range(0, 9));
        w.characters.push_back(std::move(name));
    }
    return w;
}

// ---------------------------------------------------------------------------
// Calendar (days since 1970-01-01 <-> civil date), integer only.

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts the year from March, so that the leap day is the last day of a year and the month
    // lengths follow one formula. January and February therefore belong to the year before.
    y -= m <= 2;
    // An era is 400 years or 146,097 days. Division truncates toward zero, so negative years are
    // shifted first to round down and keep yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: (153 * months + 2) / 5 yields the month starts 0, 31, 61, 92 and so on.
    // For 2026-03-14 the month part is 0 and doy is 13.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 2026-03-14, era 5 gives
    // 730,485, doe is 26 * 365 + 6 + 13 = 9,509, and the result is 20,526.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. For 20,526 the shifted value is 739,994, so era is 5, doe 9,509,
// yoe 26 and doy 13, which leads back to 14 March 2026.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term covers the final day of an
    // era, which would otherwise count as the start of a 401st year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March: 0 to 9 are March to December, 10 and 11 are January and February of
    // the next calendar year, which the line below adds to y.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// "YYYY-MM-DD HH:MM:SS", rebuilt only when the second changes.
class Clock {
  public:
    explicit Clock(int64_t seconds) : seconds_(seconds) { Format(); }

    // Takes an unsigned step, so the time never runs backwards within a file.
    void Advance(uint32_t by) {
        if (by == 0) return;
        seconds_ += by;
        Format();
    }
    // A view into the clock's own buffer, 19 characters without a closing zero. The next Advance
    // rewrites those characters, so callers must copy the text at once, as Put does.
    std::string_view Text() const { return {text_, sizeof text_}; }

  private:
    // Writes exactly two digits; v must be below 100, or the first character is no longer a digit.
    static void Two(char* p, unsigned v) {
        p[0] = static_cast<char>('0' + v / 10);
        p[1] = static_cast<char>('0' + v % 10);
    }
    void Format() {
        const int64_t day = seconds_ / 86400;
        const unsigned sod = static_cast<unsigned>(seconds_ % 86400);
        // The date and the separators are written when the day changes, and the time on each call.
        // The initial day_ of INT64_MIN matches no real day, so the constructor's first call fills
        // in the whole text.
        if (day != day_) {
            day_ = day;
            int64_t y;
            unsigned m, d;
            CivilFromDays(day, y, m, d);
            const unsigned year = static_cast<unsigned>(y);
            Two(text_, year / 100);
            Two(text_ + 2, year % 100);
            text_[4] = '-';
            Two(text_ + 5, m);
            text_[7] = '-';
            Two(text_ + 8, d);
            text_[10] = ' ';
            text_[13] = ':';
            text_[16] = ':';
        }
        // Seconds of the day split into hours, minutes and seconds: 3725 gives 3725 / 3600 = 1,
        // 3725 / 60 % 60 = 2 and 3725 % 60 = 5, written as 01:02:05.
        Two(text_ + 11, sod / 3600);
        Two(text_ + 14, sod / 60 % 60);
        Two(text_ + 17, sod % 60);
    }

    int64_t seconds_;
    int64_t day_ = INT64_MIN;
    char text_[19] = {};
};

// ---------------------------------------------------------------------------
// Record kinds

enum Kind { kItem, kChat, kCoin, kLogin, kLogout, kQuest, kKill, kSys, kDump, kKindCount };

constexpr std::string_view kKindNames[kKindCount] = {"ITEM",  "CHAT", "COIN", "LOGIN", "LOGOUT",
                                                     "QUEST", "KILL", "SYS",  "DUMP"};
// Share of lines per thousand.
constexpr uint32_t kKindWeights[kKindCount] = {300, 200, 150, 50, 45, 90, 120, 40, 5};

// Defaults that main overrides from the command line. After parsing it is read-only and shared by
// the writer threads.
struct Options {
    // Has one "true" per Kind. An added kind without its own entry here would start out switched
    // off, since missing array values become false.
    bool kinds[kKindCount] = {true, true, true, true, true, true, true, true, true};
    enum class Eol { kAuto, kCrLf, kLf } eol = Eol::kAuto;
    // Days since 1970-01-01, the unit DaysFromCivil returns; the planners multiply it by 86,400 to
    // get seconds.
    int64_t start_day = DaysFromCivil(2026, 3, 14);
    uint32_t long_every = 20000;  // one very long line per this many lines; 0 = none
    uint64_t rare_per_gib = 35;
    uint32_t visitors = 0;  // players seen only in a few short sessions
    std::string prefix = "server";
    std::string name;            // exact file name, single file only
    bool char_column = false;    // column 2 is `char:NAME`, the kind column 3
    bool real_values = false;    // accounts by number; visitors log in, trade, own an item
    bool dense_numbers = false;  // every line also has coordinates and an amount with cents
};

// What one output file looks like.
struct FilePlan {
    fs::path path;
    uint64_t bytes = 0;
    // Seeds the LogWriter of this file. As the writer shares no generator with the others, the
    // order in which threads pick up files has no effect on the content.
    uint64_t seed = 0;
    bool crlf = true;
    uint32_t server = 1;
    int64_t start_seconds = 0;
    uint64_t rare_first = kNever;  // byte offset from which the first rare line may go
    // Distance in bytes between the offsets at which further rare lines fall due. RunTree leaves
    // it at kNever, so a file there has at most one such offset.
    uint64_t rare_spacing = kNever;
};

// ---------------------------------------------------------------------------
// Line writer

class LogWriter {
  public:
    LogWriter(const World& world, const Options& opt, const FilePlan& plan)
        : w_(world), opt_(opt), rng_(plan.seed), clock_(plan.start_seconds), plan_(plan) {
        // Builds running totals of the weights. A kind that is switched off repeats the total
        // before it, which Line skips. With ITEM and KILL alone the table is 300 six times and
        // then 420 three times, so a draw of 350 lands on KILL.
        uint32_t total = 0;
        for (int k = 0; k < kKindCount; ++k) {
            if (opt.kinds[k]) total += kKindWeights[k];
            cumulative_[k] = total;
        }
        weight_total_ = total;
        // Both views point to string literals, which live as long as the program, so no copy is
        // needed.
        eol_ = plan.crlf ? std::string_view("\r\n") : std::string_view("\n");
        // Server 7 gives "S07-Z"; Prefix adds the two digits of the zone.
        zone_prefix_ = "S";
        zone_prefix_ += TwoDigits(plan.server);
        zone_prefix_ += "-Z";
    }

    // Writes the whole file. Returns an error text, empty on success.
    std::string Run() {
        // Creates the file or empties an existing one, so an earlier and longer file leaves
        // nothing behind. A plan of 0 bytes skips the loop and ends as an empty file.
        const int fd = ::open(plan_.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return plan_.path.string() + ": " + std::strerror(errno);
        constexpr size_t kFlushAt = 4 * kMiB;
        // A flush follows as soon as 4 MiB are reached, so the buffer passes that mark by one line
        // at most. The spare 64 KiB exceed the longest line, which has little more than 20,000
        // bytes, and the buffer need not grow.
        buf_.reserve(kFlushAt + 64 * kKiB);
        uint64_t written = 0;  // bytes of the file so far, flushed or buffered
        uint64_t next_rare = plan_.rare_first;
        std::string error;
        while (written < plan_.bytes && error.empty()) {
            const uint64_t rem = plan_.bytes - written;
            // Close to the end no more records are drawn; one padded line takes up all that is
            // left.
            if (rem <= 250) {
                Filler(rem);
                written += rem;
            } else {
                // Remembers where the line starts, so that a line that does not fit can be cut off
                // the buffer again.
                const size_t mark = buf_.size();
                // A rare line is due once the file has passed the planned offset. It is a login
                // record, so none is asked for when --kinds leaves logins out.
                const bool rare = written >= next_rare && opt_.kinds[kLogin];
                Line(rare);
                const uint64_t len = buf_.size() - mark;
                // Keep room for the closing line so that the file ends at the
                // exact size on a line end.
                if (len != rem && len + 100 > rem) {
                    // Undoes the line, because it would pass the end or leave under 100 bytes
                    // without ending exactly there. A closing line without --char-column needs 46
                    // bytes with CR LF, and a character name still fits within 100. With 300 bytes
                    // left, a line of 150 stays, one of 210 goes, and one of exactly 300 stays.
                    buf_.resize(mark);
                    // The generator has moved on, so the next round draws something else and the
                    // loop does not get stuck on the same line. A rare line that was due stays
                    // due, as next_rare is not touched on this path.
                    if (rem > 1000) continue;  // a very long line: draw another
                    Filler(rem);
                    written += rem;
                } else {
                    written += len;
                }
                // Steps from the planned offset and not from where the line landed, so small
                // delays do not add up. kNever is tested first, because adding to it would wrap
                // around to a small offset and make the following lines rare as well.
                if (rare)
                    next_rare =
                        plan_.rare_spacing == kNever ? kNever : next_rare + plan_.rare_spacing;
            }
            // Flushes at the size limit and once more when the file is complete. An error ends the
            // loop and leaves the part already written on disk.
            if (buf_.size() >= kFlushAt || written == plan_.bytes) error = Flush(fd);
        }
        // Closing can report a write error that the system had held back, so its result counts
        // too. An earlier error takes precedence, since it tells more about the cause.
        if (::close(fd) != 0 && error.empty())
            error = plan_.path.string() + ": " + std::strerror(errno);
        return error;
    }

  private:
    // Pads to at least two digits and does not shorten longer numbers; the planners keep server
    // numbers below 100.
    static std::string TwoDigits(uint32_t v) {
        std::string s = std::to_string(v);
        if (s.size() < 2) s.insert(s.begin(), '0');
        return s;
    }

    std::string Flush(int fd) {
        const char* p = buf_.data();
        size_t left = buf_.size();
        while (left > 0) {
            // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
            // interruption by a signal wrote nothing and is tried again.
            const ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return plan_.path.string() + ": " + std::strerror(errno);
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        buf_.clear();
        return {};
    }

    // --- building blocks -------------------------------------------------

    void Put(std::string_view s) { buf_.append(s); }
    void Tab() { buf_.push_back('\t'); }
    // Puts the tab in front of the value, so a line has no trailing tab and the first column must
    // be written with Put instead.
    void Field(std::string_view s) {
        buf_.push_back('\t');
        buf_.append(s);
    }
    void Num(uint64_t v) {
        // Enough for the 20 digits of the largest 64-bit number; to_chars adds no closing zero,
        // hence the append by end pointer.
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buf_.append(tmp, r.ptr);
    }
    // The key brings its own separator, usually a colon, but also "reward:xp=" in QuestLine.
    void KeyNum(std::string_view key, uint64_t v) {
        Field(key);
        Num(v);
    }
    void KeyText(std::string_view key, std::string_view v) {
        Field(key);
        Put(v);
    }
    // Amounts spread over several orders of magnitude.
    uint64_t Amount() {
        static constexpr uint32_t kScale[] = {10, 100, 1000, 10000, 100000, 1000000};
        // Picks the upper limit first, each of the six equally often, and then a value up to it.
        // Small amounts are thus far more common than with one even draw up to 1,000,000.
        return rng_.Range(1, kScale[rng_.Below(6)]);
    }

    // Half of the picks come from the most active tenth of the players.
    uint32_t PlayerIndex() {
        // With 3,000 players the first 300 are the active ones. They get half the picks directly
        // and a tenth of the other half, about 55% together.
        const auto n = static_cast<uint32_t>(w_.players.size());
        return rng_.Chance(1, 2) ? rng_.Below(n / 10) : rng_.Below(n);
    }
    std::string_view Player() { return w_.players[PlayerIndex()]; }
    // Half of the lines come from the most active twentieth of the characters.
    std::string_view Character() {
        // The active part is the first 1,350 of 27,000 names. The name is drawn apart from the
        // player in the same line, so the two columns need not agree.
        const auto n = static_cast<uint32_t>(w_.characters.size());
        return w_.characters[rng_.Chance(1, 2) ? rng_.Below(n / 20) : rng_.Below(n)];
    }
    void Item() {
        Put(rng_.Pick(kItemAdjectives));
        buf_.push_back(' ');
        Put(rng_.Pick(kItemNouns));
    }

    // Writes the columns shared by most records: time, zone, the optional character and the kind.
    // The character costs extra draws, so --char-column changes the rest of the line as well and
    // not just this column.
    void Prefix(Kind kind) {
        Put(clock_.Text());
        Tab();
        Put(zone_prefix_);
        // Two separate digits keep the zone at a fixed width: zone 7 is written as 07.
        Num(zone_ / 10);
        Num(zone_ % 10);
        if (opt_.char_column) {
            Field("char:");
            Put(Character());
        }
        Field(kKindNames[kind]);
    }

    // Expands {p} {i} {n} {q} {m} in a chat or system text.
    void Text(std::string_view tpl) {
        size_t i = 0;
        while (i < tpl.size()) {
            const size_t open = tpl.find('{', i);
            // Copies the rest when no placeholder follows or too little text is left for one. A
            // placeholder is exactly three characters long, so at least two must come after the
            // brace.
            if (open == std::string_view::npos || open + 2 >= tpl.size()) {
                Put(tpl.substr(i));
                return;
            }
            // The template alone is searched for braces; an inserted name or item is not expanded
            // again.
            Put(tpl.substr(i, open - i));
            switch (tpl[open + 1]) {
                case 'p':
                    Put(Player());
                    break;
                case 'i':
                    Item();
                    break;
                case 'n':
                    Num(rng_.Range(1, 500));
                    break;
                case 'q':
                    Put(rng_.Pick(kQuests));
                    break;
                case 'm':
                    Put(rng_.Pick(kMobs));
                    break;
                default:
                    break;
            }
            // Jumps over brace, letter and brace. A placeholder with an unknown letter thus
            // vanishes from the text without a message.
            i = open + 3;
        }
    }

    std::string_view ChatTemplate() {
        // 28% Cyrillic texts, 3% bot commands and 69% English ones.
        const uint32_t r = rng_.Below(100);
        if (r < 28) return rng_.Pick(w_.cyrillic);
        if (r < 31) return rng_.Pick(kChatBot);
        return rng_.Pick(kChatEnglish);
    }

    // --- record kinds ------------------------------------------------------

    void ItemLine() {
        Prefix(kItem);
        const uint32_t r = rng_.Below(100);
        // 25% drop, 30% pick, 20% trade and 25% move. The choice also decides which columns
        // follow: a place, a buyer with a price, or two containers and a slot.
        const std::string_view sub = r < 25 ? "drop" : r < 55 ? "pick" : r < 75 ? "trade" : "move";
        Field(sub);
        Field(Player());
        Field("item:");
        Item();
        KeyNum("id:", rng_.Range(1000, 99999));
        // Two thirds of the lines have a count of 1, the others 2 to 200.
        KeyNum("count:", rng_.Chance(2, 3) ? 1 : rng_.Range(2, 200));
        if (sub == "drop" || sub == "pick") {
            Field("loc:");
            Num(rng_.Below(4096));
            buf_.push_back(',');
            Num(rng_.Below(4096));
            buf_.push_back(',');
            Num(rng_.Below(256));
            if (sub == "drop" && rng_.Chance(1, 3)) Field("cause:death");
        } else if (sub == "trade") {
            KeyText("to:", Player());
            KeyNum("price:", Amount());
        } else {
            constexpr auto n = static_cast<uint32_t>(std::size(kContainers));
            const uint32_t from = rng_.Below(n);
            KeyText("from:", kContainers[from]);
            // Adds 1 to n - 1 places to the source and wraps around, so the target always differs
            // from it. With 8 containers, from = 6 and a draw of 3 give (6 + 1 + 3) % 8 = 2.
            KeyText("to:", kContainers[(from + 1 + rng_.Below(n - 1)) % n]);
            KeyNum("slot:", rng_.Below(48));
        }
    }

    void CoinLine() {
        Prefix(kCoin);
        KeyText("from:", Player());
        KeyText("to:", Player());
        // Kept in a variable because the balance and the fee are derived from it.
        const uint64_t amount = Amount();
        KeyNum("amount:", amount);
        // Adds at least 3 to the amount, so the balance is always higher than the sum just moved.
        KeyNum("balance:", amount + Amount() * 3);
        KeyText("reason:", rng_.Pick(kCoinReasons));
        // One line in five has a fee of 2%, rounded down, plus 1, so it is never 0: an amount of
        // 1234 costs 24 + 1 = 25.
        if (rng_.Chance(1, 5)) KeyNum("fee:", amount / 50 + 1);
    }

    // Shared by short and long chat lines. It ends with a tab, so the caller continues with the
    // text itself. A whisper has one column more, for the receiver.
    void ChatHead() {
        Prefix(kChat);
        const std::string_view channel = rng_.Pick(kChannels);
        Field(channel);
        Field(Player());
        if (channel == "whisper") KeyText("to:", Player());
        Tab();
    }

    void ChatLine() {
        ChatHead();
        Text(ChatTemplate());
    }

    // A text pasted again and again: 5,000 to 20,000 bytes.
    void LongChatLine() {
        ChatHead();
        // Measures from the start of the text, so the 5,000 to 20,000 bytes do not include the
        // columns before it.
        const size_t start = buf_.size();
        const size_t want = rng_.Range(5000, 20000);
        const std::string_view tpl = ChatTemplate();
        while (buf_.size() - start < want) {
            // The template stays the same, but its placeholders are drawn anew in each round, so
            // the repeats differ in names and numbers.
            Text(tpl);
            buf_.push_back(' ');
        }
        // Cuts the last repeat to the exact length, possibly inside a word. The texts use one byte
        // per character, so no character is split.
        buf_.resize(start + want);
    }

    void LoginLine(bool rare) {
        // The draw here decides between login and logout, whichever of the two Line picked. Their
        // joint weight of 95 per thousand sets how often such lines come, and 52% of them are
        // logins. ParseKinds switches both on or off together, so neither slips in against
        // --kinds.
        const bool login = rng_.Chance(52, 100);
        Prefix(login ? kLogin : kLogout);
        // One index serves both lists, so the account and the name belong to the same player.
        const uint32_t p = PlayerIndex();
        KeyText("account:", w_.accounts[p]);
        KeyText("name:", w_.players[p]);
        // Most players come back from the same few addresses.
        const auto nips = static_cast<uint32_t>(w_.ips.size());
        // In four of five cases the address is one of three tied to the player: player 10 uses
        // entries 70 to 72. The modulo wraps around the 4,096 entries, so players also share
        // addresses: player 585 gets 4095, 0 and 1, and player 0 has 0 to 2. A rare line replaces
        // the address and keeps the other columns.
        const std::string_view ip =
            rare ? kRareIp
                 : w_.ips[(rng_.Chance(4, 5) ? p * 7 + rng_.Below(3) : rng_.Below(nips)) % nips];
        KeyText("IP:", ip);
        if (login) {
            Field("client:1.62.");
            Num(rng_.Below(12));
            KeyText("os:", rng_.Pick(kSystems));
            if (rng_.Chance(8, 100)) {
                Field("result:FAIL");
                KeyText("reason:", rng_.Pick(kLoginFailures));
            }
        } else {
            KeyNum("session:", rng_.Range(5, 30000));
            KeyText("reason:", rng_.Pick(kLogoutReasons));
        }
    }

    void QuestLine() {
        Prefix(kQuest);
        Field(Player());
        KeyText("quest:", rng_.Pick(kQuests));
        const std::string_view state = rng_.Pick(kQuestStates);
        KeyText("state:", state);
        const uint32_t steps = rng_.Range(2, 9);
        Field("step:");
        // A completed quest stands at its last step, such as 5/5; the other states show a step
        // from 1 to the total.
        Num(state == "complete" ? steps : rng_.Range(1, steps));
        buf_.push_back('/');
        Num(steps);
        if (state == "complete") {
            KeyNum("reward:xp=", rng_.Range(100, 50000));
            KeyNum("gold:", rng_.Range(1, 900));
        }
    }

    void KillLine() {
        Prefix(kKill);
        Field(Player());
        KeyText("target:", rng_.Pick(kMobs));
        KeyNum("dmg:", rng_.Range(1, 9999));
        KeyNum("hp:", rng_.Below(5000));
        KeyNum("exp:", rng_.Range(1, 2000));
        if (rng_.Chance(1, 10)) {
            Field("loot:");
            Item();
        }
    }

    void SysLine() {
        // An even draw chooses between a worded message and a short record with SAVE or Tick in
        // place of the SYS name.
        if (rng_.Chance(1, 2)) {
            Prefix(kSys);
            Tab();
            Text(rng_.Pick(kSysMessages));
        } else {
            // The shortest record: timestamp, zone and one word.
            Put(clock_.Text());
            Tab();
            Put(zone_prefix_);
            Num(zone_ / 10);
            Num(zone_ % 10);
            Field(rng_.Chance(1, 2) ? "SAVE" : "Tick");
        }
    }

    // A full character dump: 40 columns. The long form ends in a hex blob.
    void DumpLine(bool long_form) {
        Prefix(kDump);
        KeyText("name:", Player());
        KeyText("class:", rng_.Pick(kClasses));
        // The long form leaves out the last stat, so the blob takes its column and the number of
        // columns stays the same.
        const size_t stats = long_form ? std::size(kDumpStats) - 1 : std::size(kDumpStats);
        for (size_t i = 0; i < stats; ++i) {
            Field(kDumpStats[i]);
            buf_.push_back(':');
            Num(i == 0 ? rng_.Range(1, 99) : rng_.Below(i == 1 ? 10000000 : 5000));
        }
        if (long_form) {
            Field("blob:");
            static constexpr char kHex[] = "0123456789ABCDEF";
            // Counts chunks of 16 digits, rounded down: a draw of 5000 gives 312 chunks or 4,992
            // digits, and 20000 gives 1,250 chunks or 20,000 digits.
            const uint32_t n = rng_.Range(5000, 20000) / 16;
            for (uint32_t i = 0; i < n; ++i) {
                uint64_t v = rng_.Next();
                char chunk[16];
                // Turns one 64-bit draw into 16 hex digits, lowest four bits first.
                for (char& c : chunk) {
                    c = kHex[v & 15];
                    v >>= 4;
                }
                buf_.append(chunk, sizeof chunk);
            }
        }
    }

    // A visitor's session: about 1,000 lines in which one line in twenty is
    // theirs, so their lines gather in a few places of the corpus.
    bool VisitorTurn() {
        // A new session can start only when the last one is over, so sessions do not overlap
        // within a file. Line calls this after checking that visitors exist; with none, the draw
        // of an index would divide by zero.
        if (visitor_left_ == 0) {
            if (rng_.Below(12000) != 0) return false;
            visitor_ = rng_.Below(static_cast<uint32_t>(w_.visitors.size()));
            visitor_left_ = rng_.Range(500, 1500);
        }
        --visitor_left_;
        // With 500 to 1,500 lines per session and one in twenty for the visitor, a session holds
        // about 50 of their lines. On false, Line goes on to an ordinary record.
        return rng_.Below(20) == 0;
    }
    void VisitorLine() {
        if (opt_.real_values) {
            RealVisitorLine();
            return;
        }
        // A shorter item record than the one from ItemLine: it ends after the id, without count or
        // place.
        Prefix(kItem);
        Field(rng_.Chance(1, 2) ? "pick" : "drop");
        Field(w_.visitors[visitor_]);
        Field("item:");
        Item();
        KeyNum("id:", rng_.Range(1000, 99999));
    }

    // A visitor's line with --real-values: logging in or out from their
    // address, paying, or handling items (now and then their own).
    void RealVisitorLine() {
        // Of ten draws two are logins, one is a logout, two are payments and five are item lines.
        // The visitor_ vectors must be filled, which RunCorpus does through AddRealValues under
        // the same option.
        const uint32_t r = rng_.Below(10);
        const std::string_view name = w_.visitors[visitor_];
        if (r < 3) {
            const bool login = r < 2;
            Prefix(login ? kLogin : kLogout);
            KeyText("account:", w_.visitor_accounts[visitor_]);
            KeyText("name:", name);
            KeyText("IP:", w_.visitor_ips[visitor_]);
            if (login) {
                Field("client:1.62.");
                Num(rng_.Below(12));
            } else {
                KeyNum("session:", rng_.Range(5, 30000));
            }
        } else if (r < 5) {
            Prefix(kCoin);
            KeyText("from:", name);
            KeyText("to:", Player());
            KeyNum("amount:", Amount());
        } else {
            Prefix(kItem);
            Field(rng_.Chance(1, 2) ? "pick" : "drop");
            Field(name);
            Field("item:");
            // A third of the item lines name the visitor's own item, the rest a common one.
            if (rng_.Chance(1, 3))
                Put(w_.visitor_items[visitor_]);
            else
                Item();
            KeyNum("id:", rng_.Range(1000, 99999));
        }
    }

    // --dense-numbers: a position and a sum of money, as signed decimals.
    void DenseNumbers() {
        Field("pos:");
        for (int i = 0; i < 3; ++i) {
            if (i) buf_.push_back(',');
            if (rng_.Chance(1, 3)) buf_.push_back('-');
            Num(rng_.Below(20000));
            buf_.push_back('.');
            // Two separate digits keep a leading zero: 5 is written as 05. The value further down
            // draws from 10 to 99 instead and needs no padding.
            const uint32_t cents = rng_.Below(100);
            buf_.push_back(static_cast<char>('0' + cents / 10));
            buf_.push_back(static_cast<char>('0' + cents % 10));
        }
        Field("value:");
        Num(Amount());
        buf_.push_back('.');
        Num(rng_.Range(10, 99));
    }

    // Draws one line and its line end into buf_. The order of the tests is a ranking: a visitor's
    // line comes first, then a due rare line, an empty line, a long line and last an ordinary
    // record chosen by weight.
    void Line(bool rare) {
        // Time moves on by a second or more on about one line in six.
        if (rng_.Chance(1, 6)) clock_.Advance(rng_.Range(1, 3));
        // The zone stays for five lines on average, which gives runs of lines from the same zone.
        if (rng_.Chance(1, 5)) zone_ = rng_.Range(1, 24);
        if (!w_.visitors.empty() && VisitorTurn()) {
            VisitorLine();
        } else if (rare) {
            LoginLine(true);
        } else if (rng_.Chance(1, 1000)) {
            // an empty line
        } else if (opt_.long_every != 0 && rng_.Below(opt_.long_every) == 0 &&
                   (opt_.kinds[kChat] || opt_.kinds[kDump])) {
            // With chat and dump both allowed, each gets half of the long lines; otherwise the one
            // that is switched on gets them all.
            if (opt_.kinds[kChat] && (!opt_.kinds[kDump] || rng_.Chance(1, 2)))
                LongChatLine();
            else
                DumpLine(true);
        } else {
            // The draw is below the last running total, so the walk always stops inside the table.
            // weight_total_ must not be 0, which ParseKinds ensures by refusing a list that leaves
            // no kind switched on.
            const uint32_t r = rng_.Below(weight_total_);
            int k = 0;
            while (r >= cumulative_[k])
                ++k;
            switch (k) {
                case kItem:
                    ItemLine();
                    break;
                case kChat:
                    ChatLine();
                    break;
                case kCoin:
                    CoinLine();
                    break;
                case kLogin:
                case kLogout:
                    LoginLine(false);
                    break;
                case kQuest:
                    QuestLine();
                    break;
                case kKill:
                    KillLine();
                    break;
                case kSys:
                    SysLine();
                    break;
                default:
                    DumpLine(false);
                    break;
            }
        }
        // An empty line has written nothing, so the buffer ends with the previous line end or is
        // itself empty; such a line stays empty and gets no numbers.
        if (opt_.dense_numbers && buf_.size() > 0 && buf_.back() != '\n') DenseNumbers();
        Put(eol_);
    }

    // The last line, padded to end the file at exactly `rem` bytes.
    void Filler(uint64_t rem) {
        // Writes the fixed part first and measures it, because its length depends on the character
        // name and the line end. With 100 bytes to fill and 46 used, 54 dashes follow.
        const size_t start = buf_.size();
        Prefix(kSys);
        Field("segment end ");
        const uint64_t used = buf_.size() - start + eol_.size();
        if (used <= rem) {
            buf_.append(rem - used, '-');
            Put(eol_);
            return;
        }
        // Only for files too small to hold one record.
        buf_.resize(start);
        if (rem >= eol_.size()) {
            buf_.append(rem - eol_.size(), '-');
            Put(eol_);
        } else {
            buf_.append(rem, '\n');
        }
    }

    // The world, the options and the plan are held by reference, so they must outlive the writer.
    // WriteAll creates one writer per file and drops it after Run.
    const World& w_;
    // Index into visitors and the vectors parallel to it. It stays valid on the last line of a
    // session, when visitor_left_ has already reached 0.
    uint32_t visitor_ = 0;
    uint32_t visitor_left_ = 0;  // lines of the visitor's session to come
    const Options& opt_;
    Rng rng_;
    Clock clock_;
    const FilePlan& plan_;
    // Lines not yet written to disk. Run and Filler shorten it to take back a line, which works
    // because a flush happens only between lines.
    std::string buf_;
    std::string_view eol_;
    std::string zone_prefix_;
    uint32_t zone_ = 1;
    // Running totals of the weights by kind; the last one equals weight_total_.
    uint32_t cumulative_[kKindCount] = {};
    uint32_t weight_total_ = 0;
};

// ---------------------------------------------------------------------------
// Command line

void Usage(FILE* to) {
    // The defaults and limits named here are plain text, so a change in Options or in the parsers
    // must be repeated by hand.
    std::fputs(
        "usage: gen_corpus [options] OUT_DIR SIZE FILES [SEED]\n"
        "       gen_corpus [options] --tree DIR COUNT [SEED]\n"
        "\n"
        "Writes SIZE of tab-separated game-server logs, split evenly over FILES\n"
        "files OUT_DIR/server_000.log ... (the last file takes the remainder).\n"
        "SIZE is in MiB (may have a fraction: 0.25) or carries a K suffix for KiB\n"
        "(96K). SEED defaults to 1; the same arguments always give the same bytes.\n"
        "Every fourth file (003, 007, ...) ends its lines with LF, the others CR LF.\n"
        "\n"
        "--tree writes COUNT small files (1-8 KiB) into a nested folder tree under\n"
        "DIR, about one sub-folder per 50 files, up to three levels deep.\n"
        "\n"
        "options:\n"
        "  --kinds=LIST       only these record kinds, comma-separated, of\n"
        "                     ITEM,CHAT,COIN,LOGIN,QUEST,KILL,SYS,DUMP (LOGIN\n"
        "                     includes LOGOUT); default all\n"
        "  --eol=crlf|lf      line ends of every file (default: as above)\n"
        "  --start=YYYY-MM-DD date of the first lines (default 2026-03-14)\n"
        "  --long-every=N     one line of 5,000-20,000 bytes per N lines on\n"
        "                     average (default 20000, 0 = none)\n"
        "  --rare-per-gib=N   lines with IP:1.168.31.169 per GiB (default 35)\n"
        "  --visitors=N       N more players, each seen only in short sessions\n"
        "                     (about 50 lines within 1,000; a session starts\n"
        "                     about once per 12,000 lines; default 0)\n"
        "  --prefix=NAME      file names NAME_000.log ... (default server)\n"
        "  --name=FILE        exact file name; only with FILES = 1\n"
        "  --char-column      column 2 of every line is char:NAME (27,000 names,\n"
        "                     many sharing their first letters); the record kind\n"
        "                     and its fields move one column on\n"
        "  --real-values      accounts are numbers (acc and 5 or 6 digits); with\n"
        "                     --visitors, each visitor logs in and out from an\n"
        "                     address of their own, pays and handles an item\n"
        "                     of their own (Name's Noun) now and then\n"
        "  --dense-numbers    every line ends with pos:X,Y,Z and value:V, signed\n"
        "                     decimals with two places\n",
        to);
}

std::optional<uint64_t> ParseUnsigned(std::string_view s) {
    uint64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Accepts nothing but digits from start to end. Signs, spaces, trailing letters, an empty text
    // and numbers beyond 64 bits all give nullopt.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// "128" or "0.25" MiB, "96K" KiB. Decimal fractions are evaluated exactly in
// integers so the byte count never depends on floating point.
std::optional<uint64_t> ParseSize(std::string_view s) {
    // MiB is the unit unless a K follows; an M is allowed and changes nothing. "96K" gives 96 *
    // 1024 = 98,304 bytes.
    uint64_t unit = kMiB;
    if (!s.empty() && (s.back() == 'K' || s.back() == 'k')) {
        unit = kKiB;
        s.remove_suffix(1);
    } else if (!s.empty() && (s.back() == 'M' || s.back() == 'm')) {
        s.remove_suffix(1);
    }
    const size_t dot = s.find('.');
    auto whole = ParseUnsigned(s.substr(0, dot));
    // Limits the whole part to 1 TiB in either unit. The test divides the limit instead of
    // multiplying the input, so a huge number cannot overflow before it is refused. A text such as
    // ".5" fails here too, because its whole part is empty.
    if (!whole || *whole > (1ULL << 40) / unit) return std::nullopt;
    uint64_t bytes = *whole * unit;
    if (dot != std::string_view::npos) {
        std::string_view frac = s.substr(dot + 1);
        // With at most nine digits the product of fraction and unit stays near 10^15 and fits into
        // 64 bits.
        if (frac.empty() || frac.size() > 9) return std::nullopt;
        auto f = ParseUnsigned(frac);
        if (!f) return std::nullopt;
        uint64_t scale = 1;
        for (size_t i = 0; i < frac.size(); ++i)
            scale *= 10;
        // "0.25" gives 25 * 1,048,576 / 100 = 262,144. Multiplying before dividing keeps the
        // precision, and a remainder is dropped.
        bytes += *f * unit / scale;
    }
    return bytes;
}

std::optional<int64_t> ParseDate(std::string_view s) {
    // The exact length and the two dashes are tested first, so the fixed positions used below lie
    // within the text.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    auto y = ParseUnsigned(s.substr(0, 4));
    auto m = ParseUnsigned(s.substr(5, 2));
    auto d = ParseUnsigned(s.substr(8, 2));
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
    return DaysFromCivil(static_cast<int64_t>(*y), static_cast<unsigned>(*m),
                         static_cast<unsigned>(*d));
}

bool ParseKinds(std::string_view list, Options& opt) {
    // Starts from nothing, so the list replaces the default and, if the option is given twice, the
    // last one counts. An unknown name returns false with opt already changed; main then ends the
    // program.
    std::fill(std::begin(opt.kinds), std::end(opt.kinds), false);
    while (!list.empty()) {
        const size_t comma = list.find(',');
        // Compares in upper case, so "item" and "Item" work as well.
        const std::string name = Upper(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        bool known = false;
        for (int k = 0; k < kKindCount; ++k) {
            if (name == kKindNames[k]) {
                opt.kinds[k] = true;
                known = true;
            }
        }
        // Logins and logouts come as one kind.
        if (name == "LOGIN" || name == "LOGOUT") opt.kinds[kLogin] = opt.kinds[kLogout] = true;
        if (!known) return false;
    }
    // An empty list reaches this point with no kind switched on and is refused, which keeps the
    // total weight in LogWriter above 0.
    for (bool on : opt.kinds)
        if (on) return true;
    return false;
}

// Pads with zeros up to the width and leaves longer numbers whole: with width 3, 7 becomes
// server_007.log and 1234 becomes server_1234.log.
std::string Numbered(std::string_view prefix, uint64_t i, int width) {
    std::string n = std::to_string(i);
    if (n.size() < static_cast<size_t>(width))
        n.insert(0, static_cast<size_t>(width) - n.size(), '0');
    return std::string(prefix) + "_" + n + ".log";
}

bool CrLfFor(const Options& opt, uint64_t index) {
    if (opt.eol == Options::Eol::kCrLf) return true;
    if (opt.eol == Options::Eol::kLf) return false;
    return index % 4 != 3;
}

// Writes the files on as many threads as the machine has cores.
// Names made of three syllables and three digits, none of them a player's.
void AddVisitors(World& w, uint32_t count) {
    // Has its own generator with a fixed seed, so adding visitors leaves the players and addresses
    // as they are. A larger count extends the list and keeps its first names.
    Rng rng(MixSeed(0, 3, 0));
    std::unordered_set<std::string> seen(w.players.begin(), w.players.end());
    while (w.visitors.size() < count) {
        std::string name;
        for (int s = 0; s < 3; ++s)
            name += rng.Pick(kSyllables);
        // Works without a test because each entry of kSyllables begins with a lower-case letter;
        // an entry that does not would break the name here.
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        name += std::to_string(rng.Range(100, 999));
        if (seen.insert(name).second) w.visitors.push_back(std::move(name));
    }
}

// --real-values: every account a number ("acc" and 5 or 6 digits), and each
// visitor an account, an address no one else uses and an item of their own,
// drawn from streams of their own so that the names stay as they are.
void AddRealValues(World& w) {
    Rng rng(MixSeed(0, 5, 0));
    // Shared by players and visitors, so no account number is given out twice.
    std::unordered_set<std::string> seen;
    auto account = [&] {
        for (;;) {
            std::string a = "acc" + std::to_string(rng.Chance(1, 2) ? rng.Range(10000, 99999)
                                                                    : rng.Range(100000, 999999));
            if (seen.insert(a).second) return a;
        }
    };
    // Overwrites the accounts in place, which keeps accounts[i] with players[i].
    for (std::string& a : w.accounts)
        a = account();
    // Starts with the common addresses and grows with each visitor, so a repeated draw is caught
    // against both.
    std::unordered_set<std::string> ips(w.ips.begin(), w.ips.end());
    for (size_t i = 0; i < w.visitors.size(); ++i) {
        w.visitor_accounts.push_back(account());
        std::string ip;
        do {
            ip = MakeIp(rng);
        } while (!ips.insert(ip).second);
        w.visitor_ips.push_back(std::move(ip));
        std::string item =
            Capitalized(std::string(rng.Pick(kSyllables)) + std::string(rng.Pick(kSyllables)));
        item += std::string("'s ") + std::string(rng.Pick(kItemNouns));
        w.visitor_items.push_back(std::move(item));
    }
}

// Returns false if a file failed. A failure stops the threads from taking further files, but those
// at work finish their current one, so more than one message can appear.
bool WriteAll(const World& world, const Options& opt, const std::vector<FilePlan>& files) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex print;
    auto worker = [&] {
        while (!failed) {
            // The atomic increment hands each index to one thread. An index past the end means
            // that nothing is left, and the thread stops.
            const size_t i = next++;
            if (i >= files.size()) break;
            std::string error = LogWriter(world, opt, files[i]).Run();
            if (!error.empty()) {
                std::lock_guard lock(print);
                std::fprintf(stderr, "gen_corpus: %s\n", error.c_str());
                failed = true;
            }
        }
    };
    const size_t threads =
        std::min<size_t>(files.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: with 3 files on 8 cores, two threads are
    // started and the caller is the third.
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    // The threads use local variables of this function by reference, so they must end before it
    // returns.
    for (auto& t : pool)
        t.join();
    return !failed;
}

bool MakeDir(const fs::path& dir) {
    std::error_code ec;
    // Creates missing parents as well; a folder that already exists is not an error.
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "gen_corpus: %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

// Returns 2 for bad arguments and 1 for a failure while writing, as RunTree does. The number of
// arguments has been checked by main.
int RunCorpus(const Options& opt, const std::vector<std::string>& args) {
    const auto bytes = ParseSize(args[1]);
    const auto count = ParseUnsigned(args[2]);
    const auto seed = args.size() > 3 ? ParseUnsigned(args[3]) : std::optional<uint64_t>(1);
    if (!bytes || *bytes == 0 || !count || *count == 0 || *count > 100000 || !seed) {
        Usage(stderr);
        return 2;
    }
    if (!opt.name.empty() && *count != 1) {
        std::fputs("gen_corpus: --name needs FILES = 1\n", stderr);
        return 2;
    }
    const fs::path dir = args[0];
    if (!MakeDir(dir)) return 1;

    World world = BuildWorld();
    // Must run before AddRealValues, which goes through the visitors to give them their values.
    AddVisitors(world, opt.visitors);
    if (opt.real_values) AddRealValues(world);
    // 35 per GiB gives 1,073,741,824 / 35 = 30,678,337 bytes between rare lines. main limits the
    // option to kGiB, so the spacing is at least 1 and the modulo below is defined.
    const uint64_t spacing = opt.rare_per_gib == 0 ? kNever : kGiB / opt.rare_per_gib;
    std::vector<FilePlan> files(*count);
    for (uint64_t i = 0; i < *count; ++i) {
        FilePlan& f = files[i];
        Rng rng(MixSeed(*seed, 2, i));
        f.path = dir / (opt.name.empty() ? Numbered(opt.prefix, i, 3) : opt.name);
        // The last file takes the remainder: 10 bytes over 3 files are 3, 3 and 4.
        f.bytes = *bytes / *count + (i + 1 == *count ? *bytes % *count : 0);
        f.seed = rng.Next();
        f.crlf = CrLfFor(opt, i);
        // Runs from 1 to 99 and then starts again, so the server number keeps its two digits.
        f.server = static_cast<uint32_t>(i % 99 + 1);
        // Servers log the same days, each starting within the first six hours.
        f.start_seconds = opt.start_day * 86400 + rng.Below(6 * 3600);
        // Rare lines come at a fixed byte spacing from a random first offset,
        // so every file gets its share and the total per GiB is steady.
        if (spacing != kNever) {
            // Drawn last, so the rare-line option has no influence on the seed or the start time
            // of the file. The first offset can lie beyond the end of a small file, which then has
            // no rare line.
            f.rare_first = rng.Next() % spacing;
            f.rare_spacing = spacing;
        }
    }
    if (!WriteAll(world, opt, files)) return 1;
    std::printf("wrote %llu bytes in %llu files to %s\n", static_cast<unsigned long long>(*bytes),
                static_cast<unsigned long long>(*count), dir.c_str());
    return 0;
}

int RunTree(const Options& opt, const std::vector<std::string>& args) {
    const auto count = ParseUnsigned(args[1]);
    const auto seed = args.size() > 2 ? ParseUnsigned(args[2]) : std::optional<uint64_t>(1);
    if (!count || *count == 0 || *count > 1000000 || !seed) {
        Usage(stderr);
        return 2;
    }
    const fs::path root = args[0];
    Rng rng(MixSeed(*seed, 3, 0));

    // Folders: regions, then servers inside them, then days inside servers.
    static constexpr std::string_view kRegions[] = {"eu-central", "EU-West", "na-east",
                                                    "NA-West",    "asia",    "oceania"};
    struct Folder {
        fs::path rel;
        int depth;
        int children;
        int64_t day;  // the day a day folder holds, or -1
    };
    // Rounds to the nearest whole number of folders: 120 files give 2, 130 give 3, and there is at
    // least one.
    const size_t folders = std::max<uint64_t>(1, (*count + 25) / 50);
    // One region per ten folders, between 1 and 6: 30 folders give 3 regions.
    const size_t regions = std::min<size_t>(std::size(kRegions), std::max<size_t>(1, folders / 10));
    std::vector<Folder> tree;
    for (size_t i = 0; i < regions; ++i)
        tree.push_back({kRegions[i], 1, 0, -1});
    while (tree.size() < folders) {
        Folder& parent = tree[rng.Below(static_cast<uint32_t>(tree.size()))];
        // A day folder takes no children, which limits the depth to three levels. The loop still
        // ends, because the regions at the top can always take another folder.
        if (parent.depth >= 3) continue;
        // The running number makes the names of siblings differ: srv11, srv12 and so on, or one
        // day further back for each day folder.
        const int n = ++parent.children;
        std::string name;
        int64_t day = -1;
        if (parent.depth == 1) {
            name = "srv" + std::to_string(10 + n);
        } else {
            day = opt.start_day - n;
            int64_t y;
            unsigned m, d;
            CivilFromDays(day, y, m, d);
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(y), m, d);
            name = text;
        }
        // The new entry is built from parent before the vector grows. Growth can move the
        // elements, so parent must not be used after this line.
        tree.push_back({parent.rel / name, parent.depth + 1, 0, day});
    }
    for (const Folder& f : tree)
        if (!MakeDir(root / f.rel)) return 1;

    // A handful of files (one in 500) get one line with the rare address.
    const uint64_t rare_files = std::max<uint64_t>(1, *count / 500);
    std::vector<FilePlan> files(*count);
    for (uint64_t i = 0; i < *count; ++i) {
        FilePlan& f = files[i];
        // A few files sit at the top, the rest in the folders.
        const uint32_t slot = rng.Below(static_cast<uint32_t>(tree.size()) * 40 + 20);
        const Folder* folder = slot < 20 ? nullptr : &tree[(slot - 20) / 40];
        const fs::path dir = folder ? root / folder->rel : root;
        f.path = dir / Numbered("zone", i, 4);
        f.bytes = rng.Range(1024, 8 * 1024);
        f.seed = MixSeed(*seed, 4, i);
        f.crlf = CrLfFor(opt, i);
        f.server = rng.Range(1, 40);
        // Files in a day folder hold that day, the others one of the last 30.
        const int64_t day =
            folder && folder->day >= 0 ? folder->day : opt.start_day - rng.Below(30);
        // Starts by 22:00 at the latest, which leaves two hours to midnight, far more than the
        // lines of an 8 KiB file usually span.
        f.start_seconds = day * 86400 + rng.Below(86400 - 7200);
        // Spreads the chosen files evenly, one in the middle of each period: 1,200 files give 2
        // periods of 600 and the files 300 and 900. The second test below drops a surplus period:
        // with 999,999 files the period is 500, and file 999,750 would be one too many.
        const uint64_t period = *count / rare_files;
        if (i % period == period / 2 && i / period < rare_files)
            f.rare_first = rng.Below(static_cast<uint32_t>(f.bytes / 2));
    }
    // The temporary world lives until the end of this full expression, and WriteAll joins its
    // threads before it returns.
    if (!WriteAll(BuildWorld(), opt, files)) return 1;
    std::printf("wrote %llu files in %zu folders under %s\n",
                static_cast<unsigned long long>(*count), tree.size(), root.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    bool tree = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Returns what follows the key, or nullopt if the argument begins differently. An empty
        // value such as "--name=" still counts as a match, so the option's own test has to refuse
        // it.
        auto value = [&](std::string_view key) -> std::optional<std::string_view> {
            if (a.substr(0, key.size()) == key) return a.substr(key.size());
            return std::nullopt;
        };
        bool ok = true;
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if (a == "--tree") {
            tree = true;
        } else if (auto v = value("--kinds=")) {
            ok = ParseKinds(*v, opt);
        } else if (auto v = value("--eol=")) {
            if (*v == "crlf")
                opt.eol = Options::Eol::kCrLf;
            else if (*v == "lf")
                opt.eol = Options::Eol::kLf;
            else
                ok = false;
        } else if (auto v = value("--start=")) {
            auto day = ParseDate(*v);
            ok = day.has_value();
            if (ok) opt.start_day = *day;
        } else if (auto v = value("--long-every=")) {
            auto n = ParseUnsigned(*v);
            ok = n && *n <= UINT32_MAX;
            if (ok) opt.long_every = static_cast<uint32_t>(*n);
        } else if (auto v = value("--rare-per-gib=")) {
            auto n = ParseUnsigned(*v);
            ok = n && *n <= kGiB;
            if (ok) opt.rare_per_gib = *n;
        } else if (auto v = value("--visitors=")) {
            auto n = ParseUnsigned(*v);
            ok = n && *n <= 100000;
            if (ok) opt.visitors = static_cast<uint32_t>(*n);
        } else if (auto v = value("--prefix=")) {
            opt.prefix = *v;
            // The prefix becomes part of a file name; a slash would turn it into a path through
            // other folders.
            ok = !opt.prefix.empty() && opt.prefix.find('/') == std::string::npos;
        } else if (auto v = value("--name=")) {
            opt.name = *v;
            ok = !opt.name.empty() && opt.name.find('/') == std::string::npos;
        } else if (a == "--char-column") {
            opt.char_column = true;
        } else if (a == "--real-values") {
            opt.real_values = true;
        } else if (a == "--dense-numbers") {
            opt.dense_numbers = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            ok = false;
        } else {
            args.emplace_back(a);
        }
        if (!ok) {
            std::fprintf(stderr, "gen_corpus: bad option %s\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }
    // RunTree and RunCorpus index args without checking its size, so the limits here must match
    // what they read: two or three with --tree, three or four without.
    if (tree ? (args.size() < 2 || args.size() > 3) : (args.size() < 3 || args.size() > 4)) {
        Usage(stderr);
        return 2;
    }
    return tree ? RunTree(opt, args) : RunCorpus(opt, args);
}
