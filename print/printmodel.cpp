/*
 * Supplies PrintModel's defaults: run() succeeds without work, and there is no error and no image.
 * The key path forms split their text and hand it to the element-list forms.
 */
#include "printmodel.h"

#include "printmodelkeypath.h"

#include <utility>

PrintModel::PrintModel(QObject *parent)
    : QObject(parent)
{
}

void PrintModel::setRunListener(std::function<void()> listener)
{
    m_runListener = std::move(listener);
}

bool PrintModel::run()
{
    return true;
}

QString PrintModel::lastError() const
{
    return QString();
}

QVariant PrintModel::value(const QString &keyPath)
{
    // For example, "payments/0/amount" becomes three elements, which the subclass consumes from
    // the front.
    QStringList path = PrintModelKeyPath::split(keyPath);
    return value(path);
}

QImage PrintModel::image(const QString &keyPath)
{
    QStringList path = PrintModelKeyPath::split(keyPath);
    return image(path);
}

QImage PrintModel::image(QStringList &path)
{
    Q_UNUSED(path)
    return QImage();
}

QString PrintModel::csvFormatToDelimiter(int code)
{
    return code == 0 ? QStringLiteral(",") : QStringLiteral(";");
}
