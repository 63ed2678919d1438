// The cursor over a query's rows and the checks that give each misuse (no
// connection, no such column, past the end) its own message.

#include "data/Query.h"

#include "data/Errors.h"
#include "data/access/Database.h"
#include "data/query/Executor.h"

namespace vaskord::data {

Query::Query() = default;
Query::~Query() = default;

void Query::open() {
    close();
    if (m_connection == nullptr || !m_connection->isOpen()) {
        raise(QStringLiteral("数据库连接未打开，不能执行查询。"));
    }
    const std::shared_ptr<Database> database = m_connection->currentDatabase();
    m_likeModeUsed = m_likeMode
                         ? *m_likeMode
                         : (database->ansi92QueryMode() ? LikeMode::Ansi92 : LikeMode::Ansi89);
    m_likeSuspects.clear();
    m_result = executeSelect(database, m_sql, m_likeModeUsed, &m_likeSuspects);
}

QStringList Query::unmatchedOtherModePatterns() const {
    QStringList patterns;
    for (const auto& [position, suspect] : m_likeSuspects) {
        if (!suspect.matched) {
            patterns << suspect.pattern;
        }
    }
    return patterns;
}

void Query::close() {
    m_result.reset();
}

bool Query::isOpen() const {
    return m_result != nullptr;
}

int Query::recordCount() const {
    return m_result ? int(m_result->size()) : 0;
}

QStringList Query::columnNames() const {
    return m_result ? m_result->columnNames() : QStringList();
}

bool Query::atEnd() const {
    return !m_result || m_result->current >= m_result->size();
}

void Query::next() {
    if (!atEnd()) {
        ++m_result->current;
    }
}

int Query::checkedIndex(const QString& column) const {
    if (!m_result) {
        raise(QStringLiteral("查询未打开，不能读取字段 '%1'。").arg(column));
    }
    const int index = m_result->selectedIndex(column);
    if (index < 0) {
        raise(QStringLiteral("查询结果中没有列 '%1'。").arg(column));
    }
    if (atEnd()) {
        raise(QStringLiteral("没有当前记录：已读到查询结果的末尾。"));
    }
    return index;
}

void Query::readFieldText(const QString& column, QString& text) const {
    const int index = checkedIndex(column);
    m_result->readFieldText(m_result->current, index, text);
}

Value Query::value(const QString& column) const {
    const int index = checkedIndex(column);
    return m_result->value(m_result->current, index);
}

const ResultSet& Query::rows() const {
    if (!m_result) {
        raise(QStringLiteral("查询未打开，不能读取记录。"));
    }
    return *m_result;
}

QString Query::fieldText(const QString& column) const {
    const int index = checkedIndex(column);
    return m_result->fieldText(m_result->current, index);
}

}  // namespace vaskord::data
