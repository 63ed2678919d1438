#pragma once

// Every text the song rules and the command line show an operator, in one
// table: a translator or a reviewer reads the system's words here rather than
// across the code. %1, %2, ... are filled with QString::arg. The window's
// described texts (captions, prompts, status lines) stand here exactly as
// the window has always shown them, half-width punctuation and all.
//
// Our own prose follows one style: full-width ，。：；（）, a space between
// Chinese and Latin words or numbers, ASCII only in paths, options and code,
// and never a "." after a path. One term per thing: 歌库 (曲库 only in the
// described texts, "Access 数据库" only for the file format); 文件夹, with
// 歌曲文件夹 for --folder and 保存文件夹 for --move-to; 删除, 移走 and
// 移入回收站 for the three ways, failing as 未能删除, 未能移走 and
// 未能移入回收站.

#include <QString>

namespace vaskord::rules {
enum class Way;
}  // namespace vaskord::rules

namespace vaskord::texts {

// ---- Song rules and the cleanup run ----

// -- The query's checks (the window's own prompts, kept as it shows them) --
inline constexpr char kPromptNoLibrary[] = "请先选择歌库文件!";
inline constexpr char kPromptNoSongFolders[] = "请添加歌曲路径!";
inline constexpr char kPromptEmptyDate[] = "选择了限制日期,日期不能为空!";
inline constexpr char kPromptEmptySongNo[] = "歌曲编号不能为空!";
inline constexpr char kPromptEmptySongName[] = "歌曲名称不能为空!";
inline constexpr char kPromptEmptySinger[] = "歌星姓名不能为空!";
inline const QString kRequestCountOutOfRange = QStringLiteral("点播量必须是 %1 到 %2 之间的整数！");

// -- Library: the listing's stages and its result (the window's own) --
inline const QString kQueryingStatus = QStringLiteral("请耐心等待,正在查询符合条件的曲库记录...");
inline const QString kFindingFilesStatus =
    QStringLiteral("请耐心等待,符合条件的曲库记录数为%1,正在查找歌曲文件...");
inline const QString kListingSummary =
    QStringLiteral("符合条件的曲库记录数为:%1,匹配歌曲文件的数量为:%2");
inline const QString kListedTotal = QStringLiteral("共 %1 个文件，%2");

// -- Folders --
inline const QString kSongFolderHasControlCharacters =
    QStringLiteral("歌曲文件夹 %1 的路径含有换行等控制字符，不能使用；请改用不含这些字符的路径。");
inline const QString kSongFolderNotAbsolute =
    QStringLiteral("歌曲文件夹 %1 不是以 / 开头的完整路径；请写出完整路径。");
inline const QString kSongFolderUnreadable =
    QStringLiteral("无法读取歌曲文件夹 %1：%2；其中的歌曲文件未能查看。");
inline const QString kNoRightToReadFolder = QStringLiteral("没有读取该文件夹的权限");
// Where the front end says how a folder was given: %2 of the two below.
inline const QString kSongFolderMissing = QStringLiteral("歌曲文件夹 %1 不存在；%2");
inline const QString kSongFolderIsNoFolder =
    QStringLiteral("歌曲文件夹 %1 不是文件夹（它或它上面的一级是文件）；%2");
inline const QString kCheckFolderOption = QStringLiteral("请检查 --folder 给出的路径。");
// A song folder that could not be searched, with the cause in a folder's
// words; with `checkHint`, a folder that is not there says what to check.
QString songFolderUnreadable(const QString& folder, int error, const QString& checkHint = {});

// -- Deleting (the window's own status and summary) --
inline constexpr char kPromptEmptyListCannotSelect[] = "歌曲列表为空,不能选择!";
inline constexpr char kPromptEmptyListCannotDelete[] = "歌曲列表为空,不能删除!";
inline const QString kDeletingStatus = QStringLiteral("请耐心等待,正在删除文件...");
inline const QString kDeletionSummary =
    QStringLiteral(" 已选中数量:%1 删除歌曲 成功数量:%2 失败数量:%3 异常数量:%4");
// The moving and trashing passes report in the deletion summary's own form,
// so the status line reads alike whichever way the files went.
inline const QString kMovingSummary =
    QStringLiteral(" 已选中数量:%1 移走歌曲 成功数量:%2 失败数量:%3 异常数量:%4");
inline const QString kTrashingSummary =
    QStringLiteral(" 已选中数量:%1 移入回收站 成功数量:%2 失败数量:%3 异常数量:%4");
inline const QString kFreedTotal = QStringLiteral("释放空间：%1");
inline const QString kMovedTotal = QStringLiteral("已移走：%1");
inline const QString kTrashedTotal = QStringLiteral("已移入回收站：%1");
inline const QString kNotDeletedHeading = QStringLiteral("以下歌曲文件未能删除：");
inline const QString kNotMovedHeading = QStringLiteral("以下歌曲文件未能移走：");
inline const QString kNotTrashedHeading = QStringLiteral("以下歌曲文件未能移入回收站：");
inline const QString kKeptReasonCount = QStringLiteral("%1（共 %2 个）：");
inline const QString kKeptMorePaths = QStringLiteral("    …… 另有 %1 个");
inline const QString kUnknownFault = QStringLiteral("未知错误");
inline const QString kNotAFileInAFolder = QStringLiteral("不是文件夹中的文件");
// The heading of the files a pass kept, in the words of its way.
QString keptFilesHeading(rules::Way way);

// A song file the song folder would not give up: its write right is missing.
inline const QString kSongFolderNoWriteRight = QStringLiteral(
    "没有歌曲文件夹 %1 的写权限，不能从中删除文件；请以该文件夹的所有者运行，或给它加上写权限");
// Why a song file could not be deleted, by the errno of the unlink.
QString notDeletedReason(const QString& folder, int error);

// -- Safety checks: why a file stays --
inline const QString kInvalidFileName = QStringLiteral("文件名无效");
inline const QString kNotARegularFile = QStringLiteral("不是普通文件");
inline const QString kFileReadOnly = QStringLiteral("文件只读");
inline const QString kFileIsOpenLibrary = QStringLiteral("这是正在使用的歌库文件");
inline const QString kRecordedPathHasNul = QStringLiteral("记录的原路径含有空字符，不予恢复");
inline const QString kRecordedPathNotAbsolute =
    QStringLiteral("记录的原路径不是绝对路径，不予恢复");
inline const QString kRecordedPathHasDotParts =
    QStringLiteral("记录的原路径含有空的、“.” 或 “..” 部分，不予恢复");
inline const QString kRecordedPathNotSongFile =
    QStringLiteral("记录的原路径不是歌曲文件（.mpg），不予恢复");
inline const QString kKeptNotARegularFile = QStringLiteral("保存的不是普通文件，不予恢复");

// -- Moving to a keeping folder --
inline const QString kKeepingFolderMissing =
    QStringLiteral("保存文件夹 %1 不存在；请先建立它，或指定一个已有的保存文件夹。");
inline const QString kKeepingFolderToRestoreMissing =
    QStringLiteral("保存文件夹 %1 不存在；请指定移走歌曲时用的保存文件夹。");
inline const QString kKeepingFolderUnopenable = QStringLiteral("无法打开保存文件夹 %1：%2。");
inline const QString kMoveRecordUnwritable = QStringLiteral("无法写入移动记录 %1：%2。");
inline const QString kMoveRecordIsAFolder = QStringLiteral("这是一个文件夹，不是文件");
inline const QString kMoveRecordNotAFile = QStringLiteral("不是普通文件");
inline const QString kKeepingFolderHasSameName = QStringLiteral("保存文件夹中已有同名文件 %1");
inline const QString kSongFolderPathUnknown = QStringLiteral("无法确定歌曲文件夹的路径");
// A refusal of the disk itself (no links, no such rename, a name it cannot
// hold), with the disk's kind: FAT, exFAT, NTFS, ext4, ...
inline const QString kKeepingDiskLacks =
    QStringLiteral("保存文件夹所在的磁盘（%1）不支持该操作（如链接、文件名中的某些字符）");
inline const QString kSongDiskLacks =
    QStringLiteral("歌曲文件夹所在的磁盘（%1）不支持该操作（如链接、文件名中的某些字符）");
inline const QString kUnknownDiskType = QStringLiteral("类型不明");
inline const QString kKeepingDiskFileTooLarge =
    QStringLiteral("保存文件夹所在的磁盘（%1）不能存放 %2 及以上的文件，未复制");
inline const QString kKeepingSubfolderUnmade =
    QStringLiteral("无法在保存文件夹中建立子文件夹（%1）");
inline const QString kOriginalChangedWhileCopying =
    QStringLiteral("复制期间原文件被改动，原文件已保留");
inline const QString kKeepingFolderNoWriteRight =
    QStringLiteral("没有保存文件夹 %1 的写权限；请给它加上写权限，或另选保存文件夹");
inline const QString kKeepingDiskFull =
    QStringLiteral("保存文件夹 %1 所在的磁盘已满；请腾出空间，或另选保存文件夹");
// Why a file could not be put into the keeping folder: a right or the room
// there, named with the way out, else the system's words.
QString keepingFolderRefused(const QString& folder, int error);
// The keeping folder a move, or with `restoring` a restore, could not open.
QString keepingFolderUnopenable(const QString& folder, int error, bool restoring = false);

// -- Restoring from a keeping folder --
inline const QString kNoMoveRecord = QStringLiteral(
    "文件夹 %1 中没有移动记录，不是移走歌曲时用的保存文件夹；请指定移走时用的保存文件夹。");
inline const QString kMoveRecordUnreadable = QStringLiteral("无法读取移动记录 %1：%2。");
inline const QString kMoveRecordLineBroken = QStringLiteral("移动记录第 %1 行不完整或有误，已跳过");
inline const QString kRecordedPathsDisagree =
    QStringLiteral("移动记录中保存的路径与原路径不对应，不予恢复");
inline const QString kMovedFileGone = QStringLiteral("保存文件夹中的文件已不存在");
inline const QString kKeptPathHasLinks =
    QStringLiteral("保存文件夹中通往这个文件的路径上有链接或不是文件夹的部分，不予恢复");
inline const QString kKeptFileChanged =
    QStringLiteral("保存的文件与移走时记录的大小或修改时间不符，不予恢复");
inline const QString kRecordLineUnchecked = QStringLiteral(
    "移动记录中这一行由旧版本写成，没有大小和修改时间，无法核对保存的文件是否完整，不予恢复；"
    "请核对保存的文件后手动移回原处");
inline const QString kKeptKindDiffers =
    QStringLiteral("保存的文件与移走时记录的种类（文件或链接）不符，不予恢复");
inline const QString kOriginalFolderGone = QStringLiteral("原文件夹已不存在；请先建立它，再恢复");
inline const QString kOriginalPathHasLinks =
    QStringLiteral("原路径中有链接或不是文件夹的部分，不予恢复");
inline const QString kLeftoverCopyRemoved =
    QStringLiteral("文件已在原处；保存文件夹中与它完全相同的副本（中断的移动或恢复所留）已删除");
inline const QString kSameNameInPlace = QStringLiteral("原处已有同名文件，未覆盖");
// In the deletion summary's form, as the restore's counts follow a run's.
inline const QString kRestoreSummary =
    QStringLiteral(" 恢复歌曲文件 成功数量:%1 失败数量:%2 已在原处数量:%3");
// The first line of a new move record, for whoever opens the file: its columns.
inline constexpr char kMoveRecordHeader[] =
    "# 原路径\t移走后的路径（相对本文件夹）\t移走时间\t大小（字节）\t"
    "保存盘上的修改时间（秒.纳秒）\t种类（file 文件，link 链接）\t原修改时间（秒.纳秒）\n";
// Why reading the move record failed, with the cause in a record's words.
QString moveRecordUnreadable(const QString& folder, const QString& path, int error);

// -- Trash --
inline const QString kHomeNotSet =
    QStringLiteral("没有设置主文件夹（HOME），不能使用回收站；请设置 HOME 后再试");
inline const QString kFileSystemUnknown = QStringLiteral("无法确定文件所在的文件系统");
inline const QString kHomeMissing = QStringLiteral("主文件夹 %1 不存在，不能使用回收站");
// %1: the folder on the way to the home trash that this user may not enter.
inline const QString kHomeTrashUnreachable = QStringLiteral(
    "无法进入文件夹 %1（%2），不能使用主文件夹中的回收站；请以它的所有者运行或修改它的权限，"
    "或改用 --move-to 把歌曲文件移到保存文件夹");
inline const QString kFolderOfAnotherUser =
    QStringLiteral("它属于另一个用户，本用户没有进入的权限");
inline const QString kNoRightToEnterFolder = QStringLiteral("没有进入该文件夹的权限");
QString homeTrashUnreachable(const QString& folder, bool anotherUsers);
inline const QString kTrashUnmade = QStringLiteral("无法建立回收站 %1（%2）");
inline const QString kTrashUnusable = QStringLiteral("无法使用回收站 %1");
// %1: the top folder of the song file's file system; %2: why.
inline const QString kFileSystemTrashUnusable = QStringLiteral(
    "无法使用文件系统 %1 上的回收站（%2）；请改用 --move-to 把歌曲文件移到保存文件夹");
inline const QString kNoRightToMakeTrash = QStringLiteral("没有在其顶层文件夹建立回收站的权限");
inline const QString kTrashFolderNotOwn = QStringLiteral("那里的回收站文件夹不属于本用户");
QString fileSystemTrashUnusable(const QString& top, int error);
inline const QString kTrashInfoUnwritable = QStringLiteral("无法写入回收站信息（%1）");
inline const QString kNotTrashed = QStringLiteral("无法写入回收站 %1（%2）");
inline const QString kSongFolderForbidsTaking =
    QStringLiteral("没有从歌曲文件夹 %1 移出文件的权限，未能移入回收站");
inline const QString kTrashTakesNoLink = QStringLiteral(
    "这是一个链接：回收站记不下移入的是链接，恢复时无法与别人放入的链接区分，故不移入；"
    "可改为删除或移到保存文件夹");
inline const QString kTrashNamesExhausted = QStringLiteral("回收站中同名文件过多");
inline const QString kTrashUnreadable = QStringLiteral("无法读取回收站 %1：%2。");
inline const QString kAlreadyInPlace = QStringLiteral("已在原处");
inline const QString kTrashedFileGone = QStringLiteral("回收站中的文件已不存在");
inline const QString kNotInTrash = QStringLiteral("回收站中没有这个歌曲文件");
// When a trash could not be read: the file may be in it.
inline const QString kNotInReadTrash = QStringLiteral("能读取的回收站中没有这个歌曲文件");
inline const QString kTrashInfoTooLarge =
    QStringLiteral("回收站信息文件 %1 大于 64 KiB，不是回收站所写，已跳过");

// -- Disk survey --
inline const QString kOrphansSummary = QStringLiteral("无主歌曲文件：%1 个，%2");
inline const QString kMissingSummary = QStringLiteral("缺少歌曲文件的歌曲：%1 首");
inline const QString kCopiesSummary = QStringLiteral("多余的歌曲文件副本：%1 个，%2");

// -- Sizes: bytes below 1 KB, then KB, MB, GB, ... in steps of 1024 --
inline const QString kBytesUnit = QStringLiteral("字节");
inline const QString kSizeInBytes = QStringLiteral("%1 字节");
inline const QString kSizeInUnits = QStringLiteral("%1 %2");

// ---- Command line ----

// Refusals of the command line. Each is followed by kCliSeeHelp on a line of
// its own, and each names the option or the word to give.
inline const QString kCliSeeHelp = QStringLiteral("用 vaskord-cli --help 查看用法。");
// %1 (and %2 of kCliUnknownCommand): the commands, joined by kCliCommandSeparator.
inline const QString kCliNoCommand = QStringLiteral("缺少命令：应为 %1 之一。");
inline const QString kCliUnknownCommand = QStringLiteral("未知的命令 %1：应为 %2 之一。");
inline const QString kCliCommandSeparator = QStringLiteral("、");
inline const QString kCliUnknownOption = QStringLiteral("未知的选项：%1");
// %1: a long option typed with one dash, as in -yes; %2: the option.
inline const QString kCliOneDashLongOption =
    QStringLiteral("未知的选项：%1；长选项以两个减号开头，是指 %2 吗？");
inline const QString kCliUnknownNameEncoding = QStringLiteral(
    "不认识的文件名编码：%1；请给出 'iconv -l' 列出的编码名，如 'GBK'、'GB18030'、'BIG5'。");
inline const QString kCliMissingValue = QStringLiteral("选项 %1 缺少取值。");
inline const QString kCliValueOnSwitch = QStringLiteral("选项 %1 不带取值。");
// %1: the toolkit's own words for a command line it cannot read.
inline const QString kCliUnreadable = QStringLiteral("命令行有误：%1");
inline const QString kCliOptionNotTaken = QStringLiteral("%1 命令不接受选项 %2。");
inline const QString kCliExtraArguments = QStringLiteral("多余的参数：%1");
inline const QString kCliNoLibrary =
    QStringLiteral("缺少歌库文件：在 %1 后给出歌库文件（.mdb）的路径。");
inline const QString kCliNoSql =
    QStringLiteral("缺少 SQL 语句：在歌库文件后给出一条 SELECT 语句。");
// %1: the value given.
inline const QString kCliBadLikeMode =
    QStringLiteral("通配符模式（--like-mode）只能是 89 或 92：%1");
// %1: the pattern as written; %2: the mode it was read in; %3: the other mode;
// %4: the other mode's wildcards.
inline const QString kCliLikeOtherMode = QStringLiteral(
    "提示：LIKE 模式 '%1' 没有匹配任何值。它按 ANSI-%2 读取，其中的 %4 是 ANSI-%3 的通配符；"
    "若要按 ANSI-%3 读取，请加上 --like-mode %3。");
inline const QString kCliNoSongFolder =
    QStringLiteral("缺少歌曲文件夹：用 --folder 给出，可给出多次。");
inline const QString kCliEmptySongFolder = QStringLiteral("歌曲文件夹（--folder）不能为空。");
inline const QString kCliBadParam =
    QStringLiteral("--param 的值 '%1' 不对：应为 名称=值，名称不能为空。");
// vaskord-cli queries: each saved query's kind, as Access names it.
inline const QString kCliQueryKindSelect = QStringLiteral("选择查询");
inline const QString kCliQueryKindCrosstab = QStringLiteral("交叉表查询");
inline const QString kCliQueryKindUnion = QStringLiteral("联合查询");
inline const QString kCliQueryKindMakeTable = QStringLiteral("生成表查询");
inline const QString kCliQueryKindAppend = QStringLiteral("追加查询");
inline const QString kCliQueryKindUpdate = QStringLiteral("更新查询");
inline const QString kCliQueryKindDelete = QStringLiteral("删除查询");
inline const QString kCliQueryKindDefinition = QStringLiteral("数据定义查询");
inline const QString kCliQueryKindPassThrough = QStringLiteral("传递查询");
inline const QString kCliQueryKindUnknown = QStringLiteral("未知查询");
inline const QString kCliQueryName = QStringLiteral("名称");
inline const QString kCliQueryKind = QStringLiteral("类型");
inline const QString kCliQueryRuns = QStringLiteral("可运行");
inline const QString kCliQuerySql = QStringLiteral("SQL");
inline const QString kCliEmptySongFile = QStringLiteral("歌曲文件的路径不能为空。");
// %1: the folder given where a song file belongs.
inline const QString kCliRestoreFolderAsFile = QStringLiteral(
    "%1 是文件夹，不是歌曲文件；要恢复从这个歌曲文件夹移入回收站的歌曲，请用 "
    "vaskord-cli restore --trash --folder %1");
inline const QString kCliRestoreWhich =
    QStringLiteral("restore --trash 要给出歌曲文件或 --folder 歌曲文件夹，说明恢复哪些歌曲。");
inline const QString kCliNoKeepingFolder = QStringLiteral(
    "缺少保存文件夹：restore 要给出 delete --move-to 用过的保存文件夹，或加上 --trash。");
inline const QString kCliFolderWithoutTrash =
    QStringLiteral("restore 命令只在加上 --trash 时接受选项 --folder。");
inline const QString kCliMoveToOrTrash = QStringLiteral("--move-to 与 --trash 只能选一个。");
inline const QString kCliEmptyMoveTo = QStringLiteral("保存文件夹（--move-to）不能为空。");
// %1: orphans or copies.
inline const QString kCliSetAsideOnly =
    QStringLiteral("%1 只能用 --move-to 或 --trash 把文件移走，以便恢复；不直接删除。");
inline const QString kCliDeleteNeedsYes =
    QStringLiteral("删除歌曲文件须加上 --yes 确认；未删除任何文件。");
inline const QString kCliMoveNeedsYes =
    QStringLiteral("移走歌曲文件须加上 --yes 确认；未移走任何文件。");
inline const QString kCliTrashNeedsYes =
    QStringLiteral("移入回收站须加上 --yes 确认；未把任何文件移入回收站。");
// %1 and %2: the bounds; %3: the value given.
inline const QString kCliBadCount =
    QStringLiteral("点播量（--count）必须是 %1 到 %2 之间的整数：%3");
inline const QString kCliEmptyCount =
    QStringLiteral("点播量（--count）不能为空：给出 %1 到 %2 之间的整数。");
inline const QString kCliEmptyLimit =
    QStringLiteral("歌曲文件数量（--limit）不能为空：给出不小于 %1 的整数。");
inline const QString kCliEmptyFree =
    QStringLiteral("要释放的空间（--free）不能为空：给出大于 0 的大小，如 500M、20G、1.5T。");
inline const QString kCliBadLimit =
    QStringLiteral("歌曲文件数量（--limit）必须是不小于 %1 的整数：%2");
inline const QString kCliLimitOrFree = QStringLiteral("--limit 与 --free 只能选一个。");
inline const QString kCliBadFree =
    QStringLiteral("要释放的空间（--free）无效：%1；应为大于 0 的大小，如 500M、20G、1.5T。");
inline const QString kCliEmptyBefore =
    QStringLiteral("录入日期（--before）不能为空：给出一个日期，如 2015-01-01。");
inline const QString kCliBadBefore =
    QStringLiteral("录入日期（--before）无效：%1；应为 2015-01-01 或 2015-1-1 这样的日期。");
inline const QString kCliNoSuchDay = QStringLiteral("录入日期（--before）无效：没有 %1 这一天。");
inline const QString kCliEmptyCode = QStringLiteral("歌曲编号（--code）不能为空。");
inline const QString kCliEmptyName = QStringLiteral("歌曲名称（--name）不能为空。");
inline const QString kCliEmptySinger = QStringLiteral("歌星姓名（--singer）不能为空。");

// While a command runs, and when it cannot finish.
inline const QString kCliOutputClosed = QStringLiteral("无法写出结果：标准输出已关闭。");
// %1: the cause; a full disk also says where the way out is.
inline const QString kCliOutputFailed = QStringLiteral("无法写出结果：标准输出写入失败（%1）。");
inline const QString kCliOutputDiskFull = QStringLiteral(
    "无法写出结果：标准输出所写入的磁盘已满；请腾出空间，或把输出重定向到其他磁盘上的文件。");
QString cliOutputFailed(int error);
inline const QString kCliFolderUnread =
    QStringLiteral("无法读取歌曲文件夹 %1：没有列出其内容的权限，其中的文件未能全部查看。");
// %1: the file's path; %2: the reason.
inline const QString kCliNotDeleted = QStringLiteral("未能删除 %1：%2");
inline const QString kCliNotMoved = QStringLiteral("未能移走 %1：%2");
inline const QString kCliNotTrashed = QStringLiteral("未能移入回收站 %1：%2");
// %1 and %2: records examined and in all; %3: files found.
inline const QString kCliWalkProgress =
    QStringLiteral("正在查找歌曲文件：已检查 %1/%2 条记录，已找到 %3 个文件");
// A walk that lists no files as it goes (survey, orphans, copies, missing).
inline const QString kCliWalkRecordsProgress =
    QStringLiteral("正在查看歌曲文件：已检查 %1/%2 条记录");
// %1: kCliMoving or kCliTrashing; %2 and %3: files done and in all; %4 and
// %5: sizes done and in all; %6: size per second.
inline const QString kCliMovingProgress = QStringLiteral("%1：%2/%3 个文件，%4/%5，%6/秒");
inline const QString kCliMoving = QStringLiteral("正在移走");
inline const QString kCliTrashing = QStringLiteral("正在移入回收站");

// The survey table's headings and units.
inline const QString kCliSurveyBelow = QStringLiteral("点播量低于");
inline const QString kCliSurveySongs = QStringLiteral("歌曲数");
inline const QString kCliSurveyFiles = QStringLiteral("有文件");
inline const QString kCliSurveyBytes = QStringLiteral("文件大小");
inline const QString kCliSurveyOrphans = QStringLiteral("无主歌曲文件");
inline const QString kCliSurveyMissing = QStringLiteral("缺少文件的歌曲");
inline const QString kCliSurveyCopies = QStringLiteral("多余的副本");
inline const QString kCliFilesUnit = QStringLiteral("个");
inline const QString kCliSongsUnit = QStringLiteral("首");

// vaskord-cli --help.
inline const QString kCliHelp = QStringLiteral(R"(用法：
  vaskord-cli sql 歌库文件 SQL语句 [--like-mode 89|92]
                  [--param 名称=值 ...]
  vaskord-cli queries 歌库文件
  vaskord-cli find 歌库文件 --folder 歌曲文件夹 [--folder 歌曲文件夹 ...]
                   [条件]
  vaskord-cli delete 歌库文件 --folder 歌曲文件夹 [--folder 歌曲文件夹 ...]
                     [条件] [--move-to 保存文件夹 | --trash] --yes
  vaskord-cli restore 保存文件夹
  vaskord-cli restore --trash --folder 歌曲文件夹 [--folder 歌曲文件夹 ...]
  vaskord-cli restore --trash 歌曲文件 [歌曲文件 ...]
  vaskord-cli orphans 歌库文件 --folder 歌曲文件夹 ...
                      [--move-to 保存文件夹 | --trash] [--yes]
  vaskord-cli missing 歌库文件 --folder 歌曲文件夹 ...
                      [条件，--limit 和 --free 除外]
  vaskord-cli copies 歌库文件 --folder 歌曲文件夹 ...
                     [--move-to 保存文件夹 | --trash] [--yes]
  vaskord-cli survey 歌库文件 --folder 歌曲文件夹 ... [--json]
  vaskord-cli --help | --version

命令：
  sql     在歌库上执行一条 SELECT 语句，每行结果输出一个 JSON 对象
          （JSON Lines）。LIKE 的通配符按歌库文件设定的查询模式：ANSI-89
          （* ? # [ ] [! ]，Access 文件的默认）或 ANSI-92（% _ [ ] [! ]）；
          --like-mode 89 或 92 指定其一。FROM 中可用歌库中保存的选择查询、
          交叉表查询或联合查询的名称，如 select * from [月度统计]；语句中
          的参数（PARAMETERS 声明的，或方括号中不是列名的名称）用 --param
          名称=值 给出，可给出多次。
  queries 列出歌库中保存的查询，每个一行 JSON：名称、类型、可运行和 SQL。
          生成表、追加、更新、删除等操作查询只列出，从不运行。
  find    与窗口的“Q.查询”相同：列出符合条件且歌曲文件存在的歌曲，每首一行
          JSON（含文件大小 size，单位为字节），最后在标准错误输出上写出统计
          和文件总大小。几条记录编号相同时，其歌曲文件只列出一次。
  delete  先像 find 一样列出歌曲，再删除所列的全部歌曲文件，并写出删除统计
          和释放的空间。不加 --yes 时不删除任何文件。只读文件不删除，计为
          失败。
  restore 把 --move-to 移走的文件按保存文件夹中的移动记录放回原处，或
          （--trash）把回收站中原在所给歌曲文件夹（--folder）或所给路径的
          歌曲文件放回原处；从不覆盖已有文件，每个文件输出一行 JSON。只恢复
          本程序移走时可能写下的记录：原路径须是 .mpg 文件的绝对路径，不含
          链接；保存的文件须是普通文件，且大小和修改时间与移走时的记录相符；
          其余一律拒绝并说明原因。
  orphans 列出歌曲文件夹中不属于歌库任何歌曲的 .mpg 文件（编号不分大小
          写），每个一行 JSON；加 --move-to 或 --trash 及 --yes 时移走它们
          （不直接删除，可用 restore 恢复）。
  missing 列出歌曲文件在所有歌曲文件夹中都不存在的歌曲，点播量高的在前；
          不给 --count 时不限点播量。
  copies  列出在多个歌曲文件夹中都有的歌曲文件的多余副本（查找只用第一个
          文件夹中的文件）；加 --move-to 或 --trash 及 --yes 时移走多余副
          本，所用的文件不动。
  survey  一览表：各点播量阈值以下的歌曲数、有文件的歌曲文件数及其大小，
          以及无主文件、缺少文件的歌曲和多余副本；--json 时每行一个 JSON
          对象。

条件：
  --count N        点播量小于 N，N 为 1 到 100 的整数（默认 1）
  --limit N        最多列出 N 首歌曲，N 为不小于 1 的整数（默认 100）
  --free 大小      按查询顺序列出歌曲，直到所列文件合计达到该大小
                   （代替 --limit），如 500M、20G、1.5T（1K = 1024 字节）
  --before 日期    录入日期早于该日期，如 2015-01-01 或 2015-1-1，
                   也可按本机的日期格式
  --code 文本      编号以该文本开头
  --name 文本      名称以该文本开头
  --singer 文本    歌星 1 或歌星 2 以该文本开头
  --show-sql       先在标准错误输出上写出查询的 SQL 语句

删除方式（用于 delete、orphans、copies，二选一；delete 不给出时直接删除）：
  --move-to 文件夹 把文件移到该保存文件夹下（按歌曲文件夹分子文件夹），
                   并记入其中的 vaskord-moves.tsv
  --trash          把文件移入桌面回收站（freedesktop.org 回收站）

其他选项：
  --param 名称=值  sql 语句中参数的值
  --folder 文件夹  歌曲文件夹，可给出多次，按给出的顺序查找
  --yes            确认删除或移走（用于 delete、orphans、copies）
  --json           survey 以 JSON Lines 输出
  --name-encoding 编码
                   文件名不是 UTF-8 时按该编码显示（默认 GBK，可用
                   'iconv -l' 中的名称）；JSON 中另有 path_bytes 等键，
                   以 %XX 写出原样的字节
  -h, --help       显示本帮助
  -v, --version    显示版本号

退出码：0 完成；1 数据库或文件系统错误、有歌曲文件夹无法查找、标准输出
        已关闭，或有歌曲文件未能删除（未能移走）或未能恢复；2 用法或输入
        错误；130/143/129 删除时收到 SIGINT/SIGTERM/SIGHUP（处理完当前
        文件后停止）。
)");

}  // namespace vaskord::texts
