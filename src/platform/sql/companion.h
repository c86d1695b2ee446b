#pragma once

#include "record.h"

#include <array>
#include <optional>

namespace sql {

// A partial write of one table: a slot per column that is absent or holds a value (NULL
// included), then the engine's rowid. Only present slots are written.
template <Record R>
class Companion {
public:
    // Fills the slot of the column stored in `member`. An empty optional writes NULL.
    template <class T, class V>
    Companion& set(T R::*member, V&& value)
    {
        bool found = false;
        std::size_t index = 0;
        Schema<R>::table.forEachColumn([&](const auto& c) {
            if constexpr (std::is_same_v<typename std::decay_t<decltype(c)>::Value, T>) {
                if (!found && c.member == member) {
                    R probe{};
                    probe.*member = T(std::forward<V>(value));
                    m_slots[index] = c.toSql(probe);
                    found = true;
                }
            }
            if (!found)
                ++index;
        });
        Q_ASSERT(found);
        return *this;
    }

    Companion& setRowid(qint64 rowid)
    {
        m_rowid = rowid;
        return *this;
    }

    // Every column of `record` present, an empty optional field as an explicit NULL: a write
    // of it sets every column, clearing those the record leaves empty.
    static Companion of(const R& record)
    {
        Companion companion;
        std::size_t index = 0;
        Schema<R>::table.forEachColumn([&](const auto& c) { companion.m_slots[index++] = c.toSql(record); });
        return companion;
    }

    ColumnValues values() const
    {
        ColumnValues values;
        values.reserve(qsizetype(m_slots.size()));
        const QStringList& names = tableInfo<R>().columnNames;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i])
                values.append({names.at(int(i)), *m_slots[i]});
        }
        return values;
    }

    bool isPresent(QStringView column) const
    {
        const TableInfo& info = tableInfo<R>();
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            if (QLatin1String(info.columns.at(int(i)).name) == column)
                return m_slots[i].has_value();
        }
        return false;
    }

    std::optional<qint64> rowid() const { return m_rowid; }

    // "CategoryInfoCompanion(id: absent, ..., action: Value(3), rowid: absent)"
    QString toString() const
    {
        const TableInfo& info = tableInfo<R>();
        QStringList parts;
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            parts << QLatin1String(info.columns.at(int(i)).field) + QLatin1String(": ") + slotText(m_slots[i]);
        parts << QLatin1String("rowid: ")
                + (m_rowid ? QStringLiteral("Value(%1)").arg(*m_rowid) : QStringLiteral("absent"));
        return info.companionName + QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
    }

private:
    static QString slotText(const std::optional<QVariant>& slot)
    {
        if (!slot)
            return QStringLiteral("absent");
        return QStringLiteral("Value(%1)").arg(slot->isValid() ? slot->toString() : QStringLiteral("null"));
    }

    std::array<std::optional<QVariant>, Schema<R>::table.columnCount> m_slots{};
    std::optional<qint64> m_rowid;
};

} // namespace sql
