#ifndef NORVELA_PRINTMODEL_H
#define NORVELA_PRINTMODEL_H

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The data source of one printed, PDF, Finvoice or CSV document. Scripts ask
// it for values by key path (see PrintModelKeyPath). A lookup never fails
// loudly: a path that names nothing gives an invalid value or a null image.
// Only run() and exportToCSV() fail, by their result and lastError().
//
// A subclass overrides the element-list forms of value() and image(); as
// they overload the key path forms, it brings those back with
// "using PrintModel::value;" (and image).
class PrintModel : public QObject
{
    Q_OBJECT
public:
    explicit PrintModel(QObject *parent = nullptr);

    // Fetches the model's data; false with the reason in lastError().
    virtual bool run();
    // The document title, also the print job's and the PDF's title.
    virtual QString title() const = 0;
    virtual QString lastError() const;
    virtual QVariant value(const QString &keyPath);
    virtual QImage image(const QString &keyPath);
    virtual bool exportToCSV(const QString &fileName, const QString &delimiter) = 0;
    // Consumes the path's elements from the front as it descends.
    virtual QVariant value(QStringList &path) = 0;
    virtual QImage image(QStringList &path);

    // The delimiter of a stored CSV format choice: 0 is ",", any other ";".
    static QString csvFormatToDelimiter(int code);

    // Called for every record a long run() reads, so that a window can keep
    // serving its event loop meanwhile; none by default.
    void setRunListener(std::function<void()> listener);

protected:
    void recordRead() const
    {
        if (m_runListener)
            m_runListener();
    }

private:
    std::function<void()> m_runListener;
};

#endif
