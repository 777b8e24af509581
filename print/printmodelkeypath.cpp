#include "printmodelkeypath.h"

QStringList PrintModelKeyPath::split(const QString &keyPath)
{
    return keyPath.split(QLatin1Char('/'), Qt::KeepEmptyParts);
}

PrintModelKeyPath::ListElement PrintModelKeyPath::takeListElement(QStringList &path, int length, int *index)
{
    if (path.isEmpty())
        return ListElementInvalid;
    const QString element = path.takeFirst();
    if (element == QLatin1String("length"))
        return ListElementLength;
    bool ok = false;
    const int entry = element.toInt(&ok, 10);
    if (!ok || entry < 0 || entry >= length || path.isEmpty())
        return ListElementInvalid;
    if (index)
        *index = entry;
    return ListElementEntry;
}
