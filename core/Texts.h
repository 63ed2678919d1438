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
// A song folder that could not be searched, with the cause in a folder's words.
QString songFolderUnreadable(const QString& folder, int error);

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
inline const QString kKeepingSubfolderUnmade =
    QStringLiteral("无法在保存文件夹中建立子文件夹（%1）");
inline const QString kOriginalChangedWhileCopying =
    QStringLiteral("复制期间原文件被改动，原文件已保留");
// The keeping folder a move, or with `restoring` a restore, could not open.
QString keepingFolderUnopenable(const QString& folder, int error, bool restoring = false);

// -- Restoring from a keeping folder --
inline const QString kNoMoveRecord = QStringLiteral(
    "文件夹 %1 中没有移动记录，不是移走歌曲时用的保存文件夹；请指定移走时用的保存文件夹。");
inline const QString kMoveRecordUnreadable = QStringLiteral("无法读取移动记录 %1：%2。");
inline const QString kMoveRecordLineBroken = QStringLiteral("移动记录第 %1 行不完整或有误，已跳过");
inline const QString kRecordedPathsDisagree =
    QStringLiteral("移动记录中保存的路径与原路径不对应，不予恢复");
inline const QString kFileAlreadyInPlace = QStringLiteral("文件已在原处");
inline const QString kMovedFileGone = QStringLiteral("保存文件夹中的文件已不存在");
inline const QString kKeptFileChanged =
    QStringLiteral("保存的文件与移走时记录的大小或修改时间不符，不予恢复");
inline const QString kOriginalFolderGone = QStringLiteral("原文件夹已不存在；请先建立它，再恢复");
inline const QString kOriginalPathHasLinks =
    QStringLiteral("原路径中有链接或不是文件夹的部分，不予恢复");
inline const QString kSameNameInPlace = QStringLiteral("原处已有同名文件，未覆盖");
// In the deletion summary's form, as the restore's counts follow a run's.
inline const QString kRestoreSummary =
    QStringLiteral(" 恢复歌曲文件 成功数量:%1 失败数量:%2 已在原处数量:%3");
// The first line of a new move record, for whoever opens the file: its columns.
inline constexpr char kMoveRecordHeader[] =
    "# 原路径\t移走后的路径（相对本文件夹）\t移走时间\t大小（字节）\t修改时间（秒.纳秒）\n";
// Why reading the move record failed, with the cause in a record's words.
QString moveRecordUnreadable(const QString& folder, const QString& path, int error);

// -- Trash --
inline const QString kHomeNotSet =
    QStringLiteral("没有设置主文件夹（HOME），不能使用回收站；请设置 HOME 后再试");
inline const QString kFileSystemUnknown = QStringLiteral("无法确定文件所在的文件系统");
inline const QString kHomeMissing = QStringLiteral("主文件夹 %1 不存在，不能使用回收站");
inline const QString kTrashUnmade = QStringLiteral("无法建立回收站 %1（%2）");
inline const QString kTrashUnusable = QStringLiteral("无法使用回收站 %1");
inline const QString kFileSystemTrashUnusable = QStringLiteral("无法使用文件系统 %1 上的回收站");
inline const QString kTrashInfoUnwritable = QStringLiteral("无法写入回收站信息（%1）");
inline const QString kNotTrashed = QStringLiteral("未能移入回收站 %1（%2）");
inline const QString kSongFolderForbidsTaking =
    QStringLiteral("没有从歌曲文件夹 %1 移出文件的权限，未能移入回收站");
inline const QString kTrashNamesExhausted = QStringLiteral("回收站中同名文件过多");
inline const QString kTrashUnreadable = QStringLiteral("无法读取回收站 %1：%2。");
inline const QString kAlreadyInPlace = QStringLiteral("已在原处");
inline const QString kTrashedFileGone = QStringLiteral("回收站中的文件已不存在");
inline const QString kNotInTrash = QStringLiteral("回收站中没有这个歌曲文件");

// -- Disk survey --
inline const QString kOrphansSummary = QStringLiteral("无主歌曲文件：%1 个，%2");
inline const QString kMissingSummary = QStringLiteral("缺少歌曲文件的歌曲：%1 首");
inline const QString kCopiesSummary = QStringLiteral("多余的歌曲文件副本：%1 个，%2");

// -- Sizes: bytes below 1 KB, then KB, MB, GB, ... in steps of 1024 --
inline const QString kBytesUnit = QStringLiteral("字节");
inline const QString kSizeInBytes = QStringLiteral("%1 字节");
inline const QString kSizeInUnits = QStringLiteral("%1 %2");

// ---- Command line ----

}  // namespace vaskord::texts
