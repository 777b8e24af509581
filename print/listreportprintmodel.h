#ifndef NORVELA_LISTREPORTPRINTMODEL_H
#define NORVELA_LISTREPORTPRINTMODEL_H

#include "printmodel.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class Registry;

// What the invoice list and the payment journal keep alike: the registry
// they read, the shown columns, the sort column, the lines that describe
// the search and the last error, with the key paths that read them.
class ListReportPrintModel : public PrintModel
{
    Q_OBJECT
public:
    // Bit n shows column n of the report's column enumeration; only
    // scripts read it.
    int columnFlags() const;
    void setColumnFlags(int columnFlags);

    int sortColumn() const;

    QString lastError() const override;

protected:
    ListReportPrintModel(Registry *registry, int (*columnFromKey)(const QString &), QObject *parent);

    // Answers the keys both reports share ("name", "criteria", "columns")
    // with the rest of the path; invalid for any other key.
    QVariant sharedValue(const QString &key, QStringList &path) const;

    Registry *m_registry;
    QString m_lastError;
    QStringList m_criteriaStrings;
    int m_columnFlags = 0;
    int m_sortColumn = 0;

private:
    int (*m_columnFromKey)(const QString &);
};

#endif
