#include "printmodelkeypath.h"

QStringList PrintModelKeyPath::split(const QString &keyPath)
{
    // What QString::split() with empty parts kept gives, in one pass over
    // the characters and one allocation of the list: scripts look up a
    // value for every cell they print.
    const QChar *characters = keyPath.constData();
    const int size = keyPath.size();
    int elements = 1;
    for (int i = 0; i < size; ++i) {
        if (characters[i] == QLatin1Char('/'))
            ++elements;
    }
    QStringList path;
    path.reserve(elements);
    int start = 0;
    for (int i = 0; i <= size; ++i) {
        if (i == size || characters[i] == QLatin1Char('/')) {
            path.append(keyPath.mid(start, i - start));
            start = i + 1;
        }
    }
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
