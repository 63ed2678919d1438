// Reads vaskord-cli's arguments into one request per command, refusing
// anything the window itself would refuse, with words that name the option.

#include "cli/CommandLine.h"

#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QLocale>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

#include "base/DateText.h"
#include "base/FileNames.h"
#include "core/FileSizes.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord::cli {

namespace {

// The command line refuses what the window's boxes could not hold
// (kMinRequestCount to kMaxRequestCount) instead of clamping it behind the
// operator's back.
constexpr int kDefaultCount = 1;
constexpr int kDefaultShowCount = 100;

struct Options {
    QCommandLineOption help{{u"h"_s, u"help"_s}};
    QCommandLineOption version{{u"v"_s, u"version"_s}};
    QCommandLineOption folder{u"folder"_s, QString(), u"DIR"_s};
    QCommandLineOption count{u"count"_s, QString(), u"N"_s};
    QCommandLineOption limit{u"limit"_s, QString(), u"N"_s};
    QCommandLineOption before{u"before"_s, QString(), u"DATE"_s};
    QCommandLineOption code{u"code"_s, QString(), u"TEXT"_s};
    QCommandLineOption name{u"name"_s, QString(), u"TEXT"_s};
    QCommandLineOption singer{u"singer"_s, QString(), u"TEXT"_s};
    QCommandLineOption showSql{u"show-sql"_s};
    QCommandLineOption yes{u"yes"_s};
    QCommandLineOption moveTo{u"move-to"_s, QString(), u"DIR"_s};
    QCommandLineOption trash{u"trash"_s};
    QCommandLineOption free{u"free"_s, QString(), u"SIZE"_s};
    QCommandLineOption json{u"json"_s};
    QCommandLineOption likeMode{u"like-mode"_s, QString(), u"89|92"_s};
    QCommandLineOption nameEncoding{u"name-encoding"_s, QString(), u"ENC"_s};

    QList<const QCommandLineOption*> all() const {
        return {&help,  &version, &folder, &count,    &limit,       &before,
                &code,  &name,    &singer, &showSql,  &yes,         &moveTo,
                &trash, &free,    &json,   &likeMode, &nameEncoding};
    }
    // Those each command takes; restore takes --folder only with --trash.
    QList<const QCommandLineOption*> accepted(Command command) const {
        // Every command that names files shows them in the name encoding.
        return command == Command::Sql ? ownOptions(command) : ownOptions(command) << &nameEncoding;
    }
    QList<const QCommandLineOption*> ownOptions(Command command) const {
        const QList<const QCommandLineOption*> criteria = {&folder, &count,  &before, &code,
                                                           &name,   &singer, &showSql};
        const QList<const QCommandLineOption*> setAside = {&folder, &yes, &moveTo, &trash};
        switch (command) {
            case Command::Find:
                return criteria + QList<const QCommandLineOption*>{&limit, &free};
            case Command::Delete:
                return criteria + setAside + QList<const QCommandLineOption*>{&limit, &free};
            case Command::Missing:
                return criteria;
            case Command::Orphans:
            case Command::Copies:
                return setAside;
            case Command::Survey:
                return {&folder, &json};
            case Command::Restore:
                return {&folder, &trash};
            case Command::Sql:
                return {&likeMode};
            default:
                return {};
        }
    }
};

Invocation usage(const QString& text) {
    Invocation invocation;
    invocation.usageError = text + u'\n' + texts::kCliSeeHelp;
    return invocation;
}

// The parser's own words would be English: each of its refusals is said here.
QString parseErrorText(const QCommandLineParser& parser, const Options& options,
                       const QStringList& arguments) {
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().constFirst();
        return texts::kCliUnknownOption.arg((name.size() == 1 ? u"-"_s : u"--"_s) + name);
    }
    // A value option as the last word is the only way a value can be missing:
    // the parser takes whatever word follows as the value.
    const QString last = arguments.size() > 1 ? arguments.last() : QString();
    for (const QCommandLineOption* option : options.all()) {
        if (!option->valueName().isEmpty() && last == u"--"_s + option->names().constFirst()) {
            return texts::kCliMissingValue.arg(last);
        }
    }
    // The other refusal: a value given to a switch, as in --yes=1 or -h=1.
    for (const QString& argument : arguments.mid(1)) {
        if (!argument.startsWith(u'-') || !argument.contains(u'=')) {
            continue;
        }
        const QString typed = argument.section(u'=', 0, 0);
        const QString name = typed.mid(typed.startsWith(u"--"_s) ? 2 : 1);
        for (const QCommandLineOption* option : options.all()) {
            if (option->valueName().isEmpty() && option->names().contains(name)) {
                return texts::kCliValueOnSwitch.arg(typed);
            }
        }
    }
    return texts::kCliUnreadable.arg(parser.errorText());
}

// A whole number in [min, max], or nothing.
std::optional<int> wholeNumberIn(const QString& text, int min, int max) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// A listing limit of at least one. No library holds more rows than an int
// counts, so a larger limit is as good as none.
std::optional<int> listingLimit(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok && !text.isEmpty() &&
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::numeric_limits<int>::max();  // digits beyond 64 bits
    }
    if (!ok || value < kMinShowCount) {
        return std::nullopt;
    }
    return static_cast<int>(std::min<qlonglong>(value, std::numeric_limits<int>::max()));
}

// A refusal of the command line; parseCommandLine turns it into the usage error.
struct Refused {
    QString text;
};

[[noreturn]] void refuse(const QString& text) {
    throw Refused{text};
}

// The command line as read: the options given, and the words that are no
// option, the command first. The readers below each take one option and say
// its refusal, so every command words it alike.
struct Arguments {
    const Options& options;
    const QCommandLineParser& parser;
    QStringList words;

    bool isSet(const QCommandLineOption& option) const { return parser.isSet(option); }
    QString value(const QCommandLineOption& option) const { return parser.value(option); }
    const QString& command() const { return words.constFirst(); }
};

// A path as the operator gave it, made full so that every message and record
// names its file anywhere. Only the working folder is put in front: ".."
// stays for the kernel to resolve, since "L/../songs" is not "songs" when L
// is a link.
QString fullPath(const QString& path) {
    if (path.startsWith(u'/')) {
        return path;
    }
    // The working folder's bytes as they are: its name may be no UTF-8.
    const std::unique_ptr<char, decltype(&std::free)> working(::getcwd(nullptr, 0), &std::free);
    return (working ? fileNameText(working.get()) : QDir::currentPath()) + u'/' + path;
}

void refuseWordsFrom(const Arguments& arguments, qsizetype first) {
    if (arguments.words.size() > first) {
        refuse(texts::kCliExtraArguments.arg(arguments.words.mid(first).join(u' ')));
    }
}

QString libraryWord(const Arguments& arguments) {
    const QString library = arguments.words.value(1);
    if (library.isEmpty()) {
        refuse(texts::kCliNoLibrary.arg(arguments.command()));
    }
    return library;
}

// --folder, given at least once.
QStringList songFolders(const Arguments& arguments) {
    const QStringList given = arguments.parser.values(arguments.options.folder);
    if (given.isEmpty()) {
        refuse(texts::kCliNoSongFolder);
    }
    QStringList folders;
    for (const QString& folder : given) {
        if (folder.isEmpty()) {
            refuse(texts::kCliEmptySongFolder);
        }
        folders << fullPath(folder);
    }
    return folders;
}

// --move-to or --trash, or neither: the way files are set aside.
void readDisposal(const Arguments& arguments, Invocation& invocation) {
    invocation.trash = arguments.isSet(arguments.options.trash);
    if (!arguments.isSet(arguments.options.moveTo)) {
        return;
    }
    if (invocation.trash) {
        refuse(texts::kCliMoveToOrTrash);
    }
    const QString keep = arguments.value(arguments.options.moveTo);
    if (keep.isEmpty()) {
        refuse(texts::kCliEmptyMoveTo);
    }
    invocation.moveTo = fullPath(keep);
}

// --yes, which a run that deletes or sets files aside cannot go without.
void readConfirmation(const Arguments& arguments, Invocation& invocation) {
    invocation.confirmed = arguments.isSet(arguments.options.yes);
    if (invocation.confirmed) {
        return;
    }
    if (!invocation.moveTo.isEmpty()) {
        refuse(texts::kCliMoveNeedsYes);
    }
    if (invocation.trash) {
        refuse(texts::kCliTrashNeedsYes);
    }
    if (invocation.command == Command::Delete) {
        refuse(texts::kCliDeleteNeedsYes);
    }
}

// --count: a threshold the window's box could hold, never clamped behind the
// operator's back. `absent`: the threshold without the option, 0 for none.
void readCount(const Arguments& arguments, int absent, QueryInput& input) {
    int count = absent;
    if (arguments.isSet(arguments.options.count)) {
        const QString text = arguments.value(arguments.options.count);
        const auto value = wholeNumberIn(text, kMinRequestCount, kMaxRequestCount);
        if (!value) {
            refuse(texts::kCliBadCount.arg(kMinRequestCount).arg(kMaxRequestCount).arg(text));
        }
        count = *value;
    }
    // The threshold goes into the SQL as the spin box shows it: plain decimal.
    input.countText = count == 0 ? QString() : QString::number(count);
}

// --before, read by the date box's own rule.
void readBefore(const Arguments& arguments, QueryInput& input) {
    if (!arguments.isSet(arguments.options.before)) {
        return;
    }
    const QString text = arguments.value(arguments.options.before);
    const std::optional<QDate> date = readTypedDate(text, QLocale());
    if (date && date->isNull()) {
        refuse(texts::kCliEmptyBefore);
    }
    if (!date) {
        refuse(monthLackingTheDay(text, QLocale()) ? texts::kCliNoSuchDay.arg(text.trimmed())
                                                   : texts::kCliBadBefore.arg(text));
    }
    input.limitDate = true;
    input.dateText = text;
    input.date = *date;
}

// --code, --name or --singer: a prefix that, as the window trims it, is not empty.
void readPrefix(const Arguments& arguments, const QCommandLineOption& option,
                const QString& emptyRefusal, bool& ticked, QString& prefix) {
    ticked = arguments.isSet(option);
    prefix = arguments.value(option);
    if (ticked && trimBlanksAndControls(prefix).isEmpty()) {
        refuse(emptyRefusal);
    }
}

// The library, the folders and the criteria of the candidate query.
Invocation readQuery(const Arguments& arguments, Command command, int absentCount) {
    Invocation invocation;
    invocation.command = command;
    refuseWordsFrom(arguments, 2);
    QueryInput& input = invocation.input;
    input.libraryPath = libraryWord(arguments);
    input.folderLines = songFolders(arguments);
    readCount(arguments, absentCount, input);
    readBefore(arguments, input);
    const Options& options = arguments.options;
    readPrefix(arguments, options.code, texts::kCliEmptyCode, input.songNo, input.songNoText);
    readPrefix(arguments, options.name, texts::kCliEmptyName, input.songName, input.songNameText);
    readPrefix(arguments, options.singer, texts::kCliEmptySinger, input.singer, input.singerText);
    invocation.showSql = arguments.isSet(options.showSql);
    input.showCount = kDefaultShowCount;
    input.anyShowCount = true;
    return invocation;
}

// --limit or --free: how far the listing goes.
void readListingEnd(const Arguments& arguments, Invocation& invocation) {
    const Options& options = arguments.options;
    if (arguments.isSet(options.limit) && arguments.isSet(options.free)) {
        refuse(texts::kCliLimitOrFree);
    }
    if (arguments.isSet(options.limit)) {
        const auto value = listingLimit(arguments.value(options.limit));
        if (!value) {
            refuse(texts::kCliBadLimit.arg(kMinShowCount).arg(arguments.value(options.limit)));
        }
        invocation.input.showCount = *value;
    }
    if (arguments.isSet(options.free)) {
        const auto bytes = parseSizeText(arguments.value(options.free));
        if (!bytes) {
            refuse(texts::kCliBadFree.arg(arguments.value(options.free)));
        }
        invocation.freeBytes = *bytes;
        invocation.input.showCount = std::numeric_limits<int>::max();
    }
}

Invocation parseSql(const Arguments& arguments) {
    Invocation invocation;
    invocation.command = Command::Sql;
    invocation.library = libraryWord(arguments);
    if (arguments.words.size() < 3) {
        refuse(texts::kCliNoSql);
    }
    refuseWordsFrom(arguments, 3);
    invocation.sql = arguments.words.at(2);
    if (arguments.isSet(arguments.options.likeMode)) {
        const QString mode = arguments.value(arguments.options.likeMode);
        if (mode == u"89"_s) {
            invocation.likeMode = data::LikeMode::Ansi89;
        } else if (mode == u"92"_s) {
            invocation.likeMode = data::LikeMode::Ansi92;
        } else {
            refuse(texts::kCliBadLikeMode.arg(mode));
        }
    }
    return invocation;
}

Invocation parseFind(const Arguments& arguments) {
    Invocation invocation = readQuery(arguments, Command::Find, kDefaultCount);
    readListingEnd(arguments, invocation);
    return invocation;
}

Invocation parseDelete(const Arguments& arguments) {
    Invocation invocation = readQuery(arguments, Command::Delete, kDefaultCount);
    readListingEnd(arguments, invocation);
    readDisposal(arguments, invocation);
    readConfirmation(arguments, invocation);
    return invocation;
}

// Songs without a file are looked for at every request count unless asked.
Invocation parseMissing(const Arguments& arguments) {
    return readQuery(arguments, Command::Missing, 0);
}

Invocation parseSurvey(const Arguments& arguments) {
    Invocation invocation = readQuery(arguments, Command::Survey, kDefaultCount);
    invocation.json = arguments.isSet(arguments.options.json);
    return invocation;
}

// orphans and copies: files that no song owns, or copies never played, leave
// only a way that can be undone, since the library cannot tell what they were.
Invocation parseSetAside(const Arguments& arguments, Command command) {
    Invocation invocation = readQuery(arguments, command, kDefaultCount);
    readDisposal(arguments, invocation);
    if (arguments.isSet(arguments.options.yes) && invocation.moveTo.isEmpty() &&
        !invocation.trash) {
        refuse(texts::kCliSetAsideOnly.arg(arguments.command()));
    }
    readConfirmation(arguments, invocation);
    return invocation;
}

Invocation parseOrphans(const Arguments& arguments) {
    return parseSetAside(arguments, Command::Orphans);
}

Invocation parseCopies(const Arguments& arguments) {
    return parseSetAside(arguments, Command::Copies);
}

// restore KEEP, or restore --trash with the files or the folders they left.
Invocation parseRestore(const Arguments& arguments) {
    Invocation invocation;
    invocation.command = Command::Restore;
    invocation.trash = arguments.isSet(arguments.options.trash);
    if (!invocation.trash) {
        if (arguments.isSet(arguments.options.folder)) {
            refuse(texts::kCliFolderWithoutTrash);
        }
        if (arguments.words.value(1).isEmpty()) {
            refuse(texts::kCliNoKeepingFolder);
        }
        refuseWordsFrom(arguments, 2);
        invocation.moveTo = fullPath(arguments.words.at(1));
        return invocation;
    }
    for (const QString& file : arguments.words.mid(1)) {
        if (file.isEmpty()) {
            refuse(texts::kCliEmptySongFile);
        }
        invocation.restoreFiles << fullPath(file);
    }
    // Every trash of every mount is too far to reach: the operator says
    // which songs.
    if (invocation.restoreFiles.isEmpty() && !arguments.isSet(arguments.options.folder)) {
        refuse(texts::kCliRestoreWhich);
    }
    if (arguments.isSet(arguments.options.folder)) {
        invocation.restoreFolders = songFolders(arguments);
    }
    return invocation;
}

struct CommandEntry {
    QString name;
    Command command;
    Invocation (*parse)(const Arguments&);
};

const QList<CommandEntry> kCommands = {
    {u"sql"_s, Command::Sql, parseSql},
    {u"find"_s, Command::Find, parseFind},
    {u"delete"_s, Command::Delete, parseDelete},
    {u"restore"_s, Command::Restore, parseRestore},
    {u"orphans"_s, Command::Orphans, parseOrphans},
    {u"missing"_s, Command::Missing, parseMissing},
    {u"copies"_s, Command::Copies, parseCopies},
    {u"survey"_s, Command::Survey, parseSurvey},
};

QString commandNames() {
    QStringList names;
    for (const CommandEntry& entry : kCommands) {
        names << entry.name;
    }
    return names.join(texts::kCliCommandSeparator);
}

}  // namespace

QString helpText() {
    return texts::kCliHelp;
}

Invocation parseCommandLine(const QStringList& arguments) {
    const Options options;
    QCommandLineParser parser;
    for (const QCommandLineOption* option : options.all()) {
        parser.addOption(*option);
    }
    if (!parser.parse(arguments)) {
        return usage(parseErrorText(parser, options, arguments));
    }

    Invocation invocation;
    if (parser.isSet(options.help)) {
        invocation.command = Command::Help;
        return invocation;
    }
    if (parser.isSet(options.version)) {
        invocation.command = Command::Version;
        return invocation;
    }

    const Arguments given{options, parser, parser.positionalArguments()};
    if (given.words.isEmpty()) {
        return usage(texts::kCliNoCommand.arg(commandNames()));
    }
    const auto entry =
        std::find_if(kCommands.cbegin(), kCommands.cend(),
                     [&](const CommandEntry& known) { return known.name == given.command(); });
    if (entry == kCommands.cend()) {
        return usage(texts::kCliUnknownCommand.arg(given.command(), commandNames()));
    }
    const QList<const QCommandLineOption*> accepted = options.accepted(entry->command);
    for (const QCommandLineOption* option : options.all()) {
        if (parser.isSet(*option) && !accepted.contains(option)) {
            return usage(
                texts::kCliOptionNotTaken.arg(entry->name, u"--"_s + option->names().constFirst()));
        }
    }
    try {
        Invocation parsed = entry->parse(given);
        if (given.isSet(options.nameEncoding)) {
            parsed.nameEncoding = given.value(options.nameEncoding).toLatin1();
            if (!isNameEncoding(parsed.nameEncoding)) {
                refuse(texts::kCliUnknownNameEncoding.arg(given.value(options.nameEncoding)));
            }
        }
        return parsed;
    } catch (const Refused& refused) {
        return usage(refused.text);
    }
}

}  // namespace vaskord::cli
