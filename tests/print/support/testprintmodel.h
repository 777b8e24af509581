#ifndef NORVELA_TESTPRINTMODEL_H
#define NORVELA_TESTPRINTMODEL_H

#include "print/printmodel.h"

#include <QHash>
#include <QImage>
#include <QStringList>
#include <QVariant>

// A print model that answers whole key paths from fixed tables and notes
// every path it was asked for.
class TestPrintModel : public PrintModel
{
public:
    using PrintModel::image;
    using PrintModel::value;

    explicit TestPrintModel(QObject *parent = nullptr)
        : PrintModel(parent)
    {
    }

    QString title() const override { return documentTitle; }
    bool exportToCSV(const QString &, const QString &) override { return false; }

    QVariant value(QStringList &path) override
    {
        const QString key = path.join(QLatin1Char('/'));
        // Clearing path means no segment is left over for any further lookup on the same list.
        path.clear();
        requests.append(key);
        return values.value(key);
    }

    QImage image(QStringList &path) override
    {
        const QString key = path.join(QLatin1Char('/'));
        path.clear();
        return images.value(key);
    }

    QString documentTitle = QStringLiteral("Testiraportti");
    QHash<QString, QVariant> values;
    QHash<QString, QImage> images;
    QStringList requests;
};

#endif
