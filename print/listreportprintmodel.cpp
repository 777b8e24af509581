/*
 * Keeps the state that list report models share and answers their common keys: "name" from the
 * registry, "criteria" from the lines a subclass fills, and "columns" from m_columnFlags, read
 * through the key-to-column function the subclass passes in.
 */
#include "listreportprintmodel.h"

#include "listreport.h"

ListReportPrintModel::ListReportPrintModel(Registry *registry, int (*columnFromKey)(const QString &), QObject *parent)
    : PrintModel(parent)
    , m_registry(registry)
    , m_columnFromKey(columnFromKey)
{
}

int ListReportPrintModel::columnFlags() const
{
    return m_columnFlags;
}

void ListReportPrintModel::setColumnFlags(int columnFlags)
{
    m_columnFlags = columnFlags;
}

int ListReportPrintModel::sortColumn() const
{
    return m_sortColumn;
}

QString ListReportPrintModel::lastError() const
{
    return m_lastError;
}

// Each key hands the rest of path, unchanged, to a ListReport helper.
QVariant ListReportPrintModel::sharedValue(const QString &key, QStringList &path) const
{
    if (key == QLatin1String("name"))
        return ListReport::sellerName(m_registry);
    if (key == QLatin1String("criteria"))
        return ListReport::criteriaValue(path, m_criteriaStrings);
    if (key == QLatin1String("columns"))
        return ListReport::columnValue(path, m_columnFlags, m_columnFromKey);
    return QVariant();
}
