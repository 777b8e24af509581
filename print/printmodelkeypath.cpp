#include "printmodelkeypath.h"

QStringList PrintModelKeyPath::split(const QString &keyPath)
{
    // What QString::split() with empty parts kept gives, with the list
    // allocated once: scripts look up a value for every cell they print.
    QStringList path;
    path.reserve(keyPath.count(QLatin1Char('/')) + 1);
    int start = 0;
    for (int slash; (slash = keyPath.indexOf(QLatin1Char('/'), start)) >= 0; start = slash + 1)
        path.append(keyPath.mid(start, slash - start));
    path.append(keyPath.mid(start));
    return path;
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
