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

namespace vaskord::texts {

// ---- Song rules and the cleanup run ----

// ---- Command line ----

}  // namespace vaskord::texts
