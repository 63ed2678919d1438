#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "core/Texts.h"

namespace vaskord {

// The prompts of the query checks, in the order they are checked.
using texts::kPromptEmptyDate;
using texts::kPromptEmptySinger;
using texts::kPromptEmptySongName;
using texts::kPromptEmptySongNo;
using texts::kPromptNoLibrary;
using texts::kPromptNoSongFolders;

// The bounds of the request-count threshold and of the result limit: the
// boxes of the window and the words of the command line hold these, and the
// plan refuses a threshold outside them.
inline constexpr int kMinRequestCount = 1;
inline constexpr int kMaxRequestCount = 100;
inline constexpr int kMinShowCount = 1;
inline constexpr int kMaxShowCount = 1000;

// Whether `text` is a request-count threshold: decimal digits alone, naming a
// whole number from kMinRequestCount to kMaxRequestCount. The plan writes the
// text into the SQL as given, so nothing else may pass.
bool isRequestCountText(const QString& text);

// The prompt for a threshold that is not one.
QString requestCountPrompt();

// What the operator set for one candidate query, read off the window or the
// command line.
struct QueryInput {
    QString libraryPath;      // the library file box, as shown
    QStringList folderLines;  // the folder memo, one folder per line
    QString countText;        // the request-count threshold exactly as its box shows it
    int showCount = 100;      // the result limit, kMinShowCount to kMaxShowCount in the window
    // The command line lists any number of songs: a cleanup of 50,000 files
    // is one run there, not fifty.
    bool anyShowCount = false;

    bool limitDate = false;
    QString dateText;  // the date box's text; empty when the operator cleared it
    QDate date;

    bool songNo = false;
    QString songNoText;
    bool songName = false;
    QString songNameText;
    bool singer = false;
    QString singerText;
};

// The outcome of checking the input and composing the SQL text.
struct CandidateQueryPlan {
    QString prompt;                   // non-empty: show it and stop
    bool songFoldersRebuilt = false;  // the folder list was rebuilt (before any criteria prompt)
    QStringList songFolders;          // the normalized folders, when rebuilt
    QString sql;                      // the candidate SQL, when there is no prompt
    int limit = 0;                    // the result limit, when there is no prompt
};

// Checks library, folders and the ticked criteria in the order the operator
// sees them, then the threshold, and composes the candidate SQL.
CandidateQueryPlan planCandidateQuery(const QueryInput& input);

// The optional criteria clauses, each beginning with " and ". Sets prompt and
// returns no clauses at the first ticked criterion that is empty.
struct CriteriaText {
    QString prompt;
    QString clauses;
};
CriteriaText buildCriteriaText(const QueryInput& input);

// ' + text + "%" + ', with every quote inside doubled.
QString quotedPrefixPattern(const QString& text);

// Removes leading and trailing blanks and control characters (code points up to U+0020).
QString trimBlanksAndControls(const QString& text);

QString candidateSql(const QString& countText, const QString& criteriaClauses);

// Every song meeting the criteria, most requested first (then by number);
// the request-count bound only when countText is given.
QString songsByRequestsSql(const QString& countText, const QString& criteriaClauses);

// planCandidateQuery with the SQL of songsByRequestsSql: the same checks of
// library, folders and criteria, the request count optional (empty: none).
CandidateQueryPlan planSongsByRequestsQuery(const QueryInput& input);

}  // namespace vaskord
