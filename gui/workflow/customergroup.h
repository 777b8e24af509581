#ifndef NORVELA_CUSTOMERGROUP_H
#define NORVELA_CUSTOMERGROUP_H

#include <QList>
#include <QString>

// A named set of customers that group invoicing can select again in one go.
// Kept in the company's settings record under "groups/".
struct CustomerGroup
{
    QString name;
    // In the order of the rows they were taken from (or stored in).
    QList<int> customerIds;
};

#endif
