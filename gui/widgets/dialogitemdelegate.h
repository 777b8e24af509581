#ifndef NORVELA_DIALOGITEMDELEGATE_H
#define NORVELA_DIALOGITEMDELEGATE_H

#include <QItemDelegate>

// Keeps the default editors, but an apostrophe typed into a line editor
// closes it without committing and asks for a picker dialog with the text
// typed so far as the search phrase.
class DialogItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit DialogItemDelegate(QObject *parent = nullptr);

signals:
    void dialogRequested(const QString &phrase);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};

#endif
